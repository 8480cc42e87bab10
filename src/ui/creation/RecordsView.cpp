#include "ui/creation/RecordsView.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "ui/creation/ButtonStrip.h"
#include "ui/models/GenerationRecordsTableModel.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace hv {

using Table = GenerationRecordsTableModel;

RecordsTableDelegate::RecordsTableDelegate(AppModel &app, QObject *parent) : QStyledItemDelegate(parent), m_app(app) {}

QList<StripButton> RecordsTableDelegate::buttons(const QModelIndex &index) const
{
    QList<StripButton> out;
    if (index.column() == Table::PlaybackColumn) {
        for (const QString &label : index.data(Table::VersionLabelsRole).toStringList())
            out.append({label});
    } else if (index.column() == Table::ActionsColumn) {
        out.append({QStringLiteral("目录"), index.data(Table::FolderEnabledRole).toBool()});
        if (index.data(Table::RetryVisibleRole).toBool())
            out.append({QStringLiteral("重试")});
    }
    return out;
}

QList<QRect> RecordsTableDelegate::buttonRects(const QRect &cell, const QModelIndex &index, const QFont &font) const
{
    return ButtonStrip::layout(cell, buttons(index), QFontMetrics(font));
}

void RecordsTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int column = index.column();
    if (column == Table::PlaybackColumn || column == Table::ActionsColumn) {
        const QList<StripButton> list = buttons(index);
        painter->setFont(option.font);
        ButtonStrip::paint(painter, list, ButtonStrip::layout(option.rect, list, option.fontMetrics));
        return;
    }
    const QString error = index.data(Table::ErrorRole).toString();
    if (column != Table::StatusColumn || error.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The status with the error below it on one line.
    painter->save();
    const QRect area = option.rect.adjusted(4, 3, -4, -3);
    painter->setPen(Theme::ink());
    painter->setFont(option.font);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    QFont small = textFont(TextStyle::Caption);
    painter->setFont(small);
    painter->setPen(Theme::muted());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(small).elidedText(error, Qt::ElideRight, area.width()));
    painter->restore();
}

bool RecordsTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QList<StripButton> list = buttons(index);
    const int hit = ButtonStrip::hit(list, ButtonStrip::layout(option.rect, list, option.fontMetrics),
                                     mouse->position().toPoint());
    if (hit < 0)
        return false;
    press(index, hit);
    return true;
}

void RecordsTableDelegate::press(const QModelIndex &index, int button)
{
    const GenerationRecord record = m_app.recordStore().at(index.row());
    if (index.column() == Table::PlaybackColumn)
        m_app.togglePlayback(index.data(Table::VersionsRole).toStringList().at(button));
    else if (button == 0)
        m_app.openRecordFolder(record);
    else
        m_app.retryRecord(record);
}

RecordsView::RecordsView(AppModel &app, QWidget *parent)
    : QWidget(parent), m_app(app), m_model(new GenerationRecordsTableModel(app, this))
{
    setObjectName(QStringLiteral("RecordsView"));
    setMinimumSize(820, 480);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(14, 14, 14, 14);
    l->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("任务中心"), textFont(TextStyle::Title2, QFont::DemiBold), "ink"));
    m_summary = plainLabel(QString(), textFont(TextStyle::Subheadline), "muted");
    m_summary->setObjectName(QStringLiteral("recordsSummary"));
    header->addWidget(m_summary);
    header->addStretch(1);
    m_outcome = plainLabel(QString(), textFont(TextStyle::Subheadline), "muted");
    m_outcome->setObjectName(QStringLiteral("recordsOutcome"));
    header->addWidget(m_outcome);
    auto *sync = new QPushButton(QStringLiteral("立即同步"));
    sync->setObjectName(QStringLiteral("syncNow"));
    connect(sync, &QPushButton::clicked, this, [this] { detach(m_app.refreshRecords(), "refreshRecords"); });
    header->addWidget(sync);
    l->addLayout(header);

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("recordsTable"));
    m_table->setModel(m_model);
    m_delegate = new RecordsTableDelegate(app, m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSortingEnabled(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *columns = m_table->horizontalHeader();
    const int widths[] = {150, 220, 200, 90, 170, 150};
    for (int c = 0; c < Table::ColumnCount; ++c) {
        columns->setSectionResizeMode(c, QHeaderView::Fixed);
        m_table->setColumnWidth(c, widths[c]);
    }
    columns->setStretchLastSection(true);
    l->addWidget(m_table, 1);

    const AppModel::GenerationRecordStore &store = app.recordStore();
    connect(&store, &StoreBase::rowInserted, this, [this, &store](qsizetype row) {
        m_rows.insert(row, tallyOf(store.at(row)));
        m_total += m_rows.at(row);
        updateSummary();
    });
    connect(&store, &StoreBase::rowAboutToBeRemoved, this, [this](qsizetype row) {
        m_total -= m_rows.takeAt(row);
    });
    connect(&store, &StoreBase::rowRemoved, this, &RecordsView::updateSummary);
    connect(&store, &StoreBase::rowChanged, this, [this, &store](qsizetype row) {
        m_total -= m_rows.at(row);
        m_rows[row] = tallyOf(store.at(row));
        m_total += m_rows.at(row);
        updateSummary();
    });
    connect(&store, &StoreBase::reloaded, this, &RecordsView::recount);
    recount();
}

RecordsView::Tally &RecordsView::Tally::operator+=(const Tally &t)
{
    links += t.links;
    saved += t.saved;
    succeeded += t.succeeded;
    failed += t.failed;
    return *this;
}

RecordsView::Tally &RecordsView::Tally::operator-=(const Tally &t)
{
    links -= t.links;
    saved -= t.saved;
    succeeded -= t.succeeded;
    failed -= t.failed;
    return *this;
}

RecordsView::Tally RecordsView::tallyOf(const GenerationRecord &r)
{
    return {r.remoteAudioURLs ? r.remoteAudioURLs->size() : 0, r.audioFiles.size(), r.status == u"生成成功",
            r.status.contains(u"失败") || r.status == u"已停止"};
}

void RecordsView::recount()
{
    m_rows.clear();
    m_total = {};
    m_rows.reserve(m_app.generationRecords().size());
    for (const GenerationRecord &r : m_app.generationRecords()) {
        m_rows.append(tallyOf(r));
        m_total += m_rows.last();
    }
    updateSummary();
}

void RecordsView::updateSummary()
{
    m_summary->setText(QStringLiteral("共 %1 首 · 已取链 %2 个版本 · 已保存 %3 个版本")
                           .arg(m_rows.size())
                           .arg(m_total.links)
                           .arg(m_total.saved));
    m_outcome->setText(QStringLiteral("成功 %1 · 未成功 %2").arg(m_total.succeeded).arg(m_total.failed));
}

} // namespace hv
