#pragma once

#include "generation/GenerationRecord.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace hv {

class AppModel;
class InspirationGrid;
class InspirationListModel;
class LazyRowView;
class ReferenceSongListModel;
struct PageContext;

// The batch pipeline "pipeline": the creative mode, the count and the topic source of a creative
// batch and its start, beside the five newest generation records as task rows.
class PipelinePage : public QWidget
{
    Q_OBJECT
public:
    explicit PipelinePage(const PageContext &context, QWidget *parent = nullptr);

    InspirationGrid *themeGrid() const { return m_grid; }
    LazyRowView *referenceRows() const { return m_references; }
    // The records shown on the right: the first five of the list (the newest), hidden ones included.
    static GenerationRecordList latestRecords(const GenerationRecordList &records);

private:
    QWidget *settingsPanel();
    QWidget *originalArea();
    QWidget *referenceArea();
    QWidget *recordsPanel();
    void showRecords();
    void refresh();

    const PageContext &m_context;
    AppModel &m_app;
    InspirationListModel *m_themes;
    ReferenceSongListModel *m_marked;
    QList<QPushButton *> m_modeButtons;
    QList<QPushButton *> m_sourceButtons;
    QLineEdit *m_count = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_original = nullptr;
    QWidget *m_rankPart = nullptr;
    QLabel *m_rankCount = nullptr;
    QWidget *m_quotesPart = nullptr;
    QPushButton *m_nextThemes = nullptr;
    InspirationGrid *m_grid = nullptr;
    QWidget *m_manualPart = nullptr;
    QPlainTextEdit *m_topic = nullptr;
    QWidget *m_referenceArea = nullptr;
    LazyRowView *m_references = nullptr;
    QWidget *m_noRecords = nullptr;
    QWidget *m_recordScroll = nullptr;
    QVBoxLayout *m_recordRows = nullptr;
    GenerationRecordList m_shownRecords;
    QSet<QString> m_expanded;
};

} // namespace hv
