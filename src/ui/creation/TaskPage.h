#pragma once

#include "ui/creation/TaskCounts.h"

#include <QSet>
#include <QWidget>

class QLabel;

namespace hv {

class LazyRowView;
class GenerationRecordsTableModel;
class RecordSelectionBar;
class TaskFilterProxy;
struct PageContext;

// The task centre "tasks": every generation record from submission to saved audio, with counters,
// search, status filter, the selection bar that hides records, and one row per listed record.
class TaskPage : public QWidget
{
    Q_OBJECT
public:
    explicit TaskPage(const PageContext &context, QWidget *parent = nullptr);

    LazyRowView *list() const { return m_list; }

private:
    QWidget *header();
    QWidget *metric(const QString &label, const char *name, QLabel *&shown);
    QWidget *makeRow(int row);
    void applyCriteria();
    void recount();
    void showCounts();
    QSet<QString> visibleIDs() const;
    QSet<QString> allIDs() const;

    const PageContext &m_context;
    GenerationRecordsTableModel *m_records;
    TaskFilterProxy *m_proxy;
    RecordSelectionBar *m_bar = nullptr;
    LazyRowView *m_list = nullptr;
    QWidget *m_noRecords = nullptr;
    QWidget *m_noMatches = nullptr;
    QLabel *m_recordCount = nullptr;
    QLabel *m_linkCount = nullptr;
    QLabel *m_savedCount = nullptr;
    TaskCounts m_counts;
    QSet<QString> m_expanded; // records whose versions group is open, kept while rows come and go
};

} // namespace hv
