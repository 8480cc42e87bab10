#pragma once

#include "generation/GenerationRecord.h"

#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QTableView;

namespace hv {

class AppModel;
class GenerationRecordsTableModel;
struct StripButton;

// The status, play and action cells of the records window: painted, and clicked through the
// delegate, so the table holds no widget per row.
class RecordsTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RecordsTableDelegate(AppModel &app, QObject *parent = nullptr);

    // The buttons of a play or action cell and where they sit in the cell.
    QList<StripButton> buttons(const QModelIndex &index) const;
    QList<QRect> buttonRects(const QRect &cell, const QModelIndex &index, const QFont &font) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void press(const QModelIndex &index, int button);

    AppModel &m_app;
};

// The content of the task-centre window "任务中心": every generation record in one table. It has
// none of the task page's filters, search or hide list.
class RecordsView : public QWidget
{
    Q_OBJECT
public:
    explicit RecordsView(AppModel &app, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    RecordsTableDelegate *delegate() const { return m_delegate; }

private:
    // What one record adds to the summary; the totals follow the store's rows by the difference.
    struct Tally
    {
        qsizetype links = 0, saved = 0, succeeded = 0, failed = 0;
        Tally &operator+=(const Tally &t);
        Tally &operator-=(const Tally &t);
    };
    static Tally tallyOf(const GenerationRecord &record);
    void recount();
    void updateSummary();

    AppModel &m_app;
    QList<Tally> m_rows;
    Tally m_total;
    GenerationRecordsTableModel *m_model;
    QTableView *m_table;
    RecordsTableDelegate *m_delegate;
    QLabel *m_summary;
    QLabel *m_outcome;
};

} // namespace hv
