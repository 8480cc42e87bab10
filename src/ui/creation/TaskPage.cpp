#include "ui/creation/TaskPage.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/RecordSelectionBar.h"
#include "ui/creation/TaskFilter.h"
#include "ui/creation/TaskRow.h"
#include "ui/models/GenerationRecordsTableModel.h"
#include "ui/shell/Desktop.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

TaskPage::TaskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_records(new GenerationRecordsTableModel(context.app, this)),
      m_proxy(new TaskFilterProxy(context.app, this)),
      m_counts(context.app.recordStore())
{
    m_proxy->setSourceModel(m_records);
    PageState &state = m_context.state;

    // The cards above the rows are the list's header: the page scrolls as one.
    auto *cards = new QWidget;
    auto *l = new QVBoxLayout(cards);
    l->setContentsMargins(0, 0, 0, 14 - 5); // the rows' own spacing makes up the rest of 14
    l->setSpacing(14);
    l->addWidget(header());

    auto *filters = new QHBoxLayout;
    auto *search = new QLineEdit(state.taskSearch());
    search->setObjectName(QStringLiteral("taskSearch"));
    search->setPlaceholderText(QStringLiteral("搜索歌名或任务号"));
    connect(search, &QLineEdit::textChanged, &state, &PageState::setTaskSearch);
    filters->addWidget(search, 1);
    filters->addWidget(plainLabel(QStringLiteral("状态"), textFont(TextStyle::Subheadline), "ink"));
    auto *filter = new QComboBox;
    filter->setObjectName(QStringLiteral("taskFilter"));
    filter->addItems(TaskFilter::choices());
    filter->setCurrentText(state.taskFilter());
    filter->setFixedWidth(150);
    connect(filter, &QComboBox::currentTextChanged, &state, &PageState::setTaskFilter);
    filters->addWidget(filter);
    l->addLayout(filters);

    m_bar = new RecordSelectionBar(context, false);
    l->addWidget(m_bar);

    m_noRecords = emptyState(QStringLiteral("还没有任务。从原创、仿写或流水线创建作品后，进度会出现在这里。"));
    m_noRecords->setObjectName(QStringLiteral("noTasks"));
    l->addWidget(m_noRecords);
    m_noMatches = emptyState(QStringLiteral("没有符合条件的任务"));
    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    l->addWidget(m_noMatches);

    m_list = new LazyRowView([this](const QModelIndex &index) { return makeRow(index.row()); },
                             [this](const QModelIndex &index) {
                                 const GenerationRecord &r = m_proxy->record(index);
                                 return TaskRow::estimatedHeight(r, m_expanded.contains(r.id)) + 44;
                             });
    // A changed record is shown again in its row: no new widget, no layout unless its height moved.
    m_list->setUpdate([this](QWidget *panel, const QModelIndex &index) {
        const GenerationRecord &record = m_proxy->record(index);
        auto *row = panel->findChild<TaskRow *>(QString(), Qt::FindDirectChildrenOnly);
        if (!row || !row->showRecord(record))
            return false;
        if (auto *tick = panel->findChild<QCheckBox *>(QStringLiteral("select"), Qt::FindDirectChildrenOnly))
            tick->setAccessibleName(QStringLiteral("选择 ") + record.title);
        return true;
    });
    m_list->setObjectName(QStringLiteral("taskList"));
    m_list->setSpacing(5);
    m_list->setModel(m_proxy);
    m_list->setHeaderWidget(cards);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_list);

    // Counters and ticks follow the rows by the difference; only a reload counts everything again.
    m_bar->setListing({[this] { return visibleIDs(); }, [this] { return allIDs(); },
                       [this](const QString &id) { return m_counts.listed(id); }});
    connect(m_records, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            m_counts.insert(row);
        showCounts();
    });
    connect(m_records, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        for (int row = last; row >= first; --row)
            m_counts.remove(row);
    });
    connect(m_records, &QAbstractItemModel::rowsRemoved, this, &TaskPage::showCounts);
    connect(m_records, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
        if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
            return; // what plays now: no count moves
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            m_counts.change(row);
        showCounts();
    });
    connect(m_records, &QAbstractItemModel::modelReset, this, &TaskPage::recount);
    connect(&state, &PageState::taskSearchChanged, this, &TaskPage::applyCriteria);
    connect(&state, &PageState::taskFilterChanged, this, &TaskPage::applyCriteria);
    connect(&m_context.hidden, &HiddenRecords::deletedTaskIDsChanged, this, [this] {
        m_counts.setHidden(m_context.hidden.deletedTaskIDs());
        applyCriteria();
    });
    connect(&state, &PageState::selectedTaskIDsChanged, this, [this] {
        m_counts.setTicked(m_context.state.selectedTaskIDs());
        showCounts();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, signal, this, &TaskPage::showCounts);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &TaskPage::showCounts);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &TaskPage::showCounts);
    recount();
    applyCriteria();
}

QWidget *TaskPage::header()
{
    auto *panel = new Surface;
    auto *top = new QHBoxLayout;
    top->addWidget(sectionTitle(QStringLiteral("全流程追踪"), QStringLiteral("全部创作任务")));
    top->addStretch(1);
    auto *open = new QPushButton(QStringLiteral("打开成品目录"));
    open->setObjectName(QStringLiteral("openOutput"));
    setRole(open, "tinted");
    AppModel &app = m_context.app;
    connect(open, &QPushButton::clicked, this, [&app] {
        const QString folder = app.outputFolder();
        QDir().mkpath(folder); // a folder that cannot be made is opened anyway
        Desktop::openFolder(folder);
    });
    top->addWidget(open);
    auto *sync = new QPushButton(QStringLiteral("立即同步"));
    sync->setObjectName(QStringLiteral("syncNow"));
    setRole(sync, "primary");
    connect(sync, &QPushButton::clicked, this, [&app] { detach(app.refreshRecords(), "refreshRecords"); });
    top->addWidget(sync);
    panel->content()->addLayout(top);

    auto *metrics = new QHBoxLayout;
    metrics->addWidget(metric(QStringLiteral("生成任务"), "metric:records", m_recordCount), 1);
    metrics->addWidget(metric(QStringLiteral("取得链接"), "metric:links", m_linkCount), 1);
    metrics->addWidget(metric(QStringLiteral("已保存版本"), "metric:saved", m_savedCount), 1);
    panel->content()->addLayout(metrics);
    return panel;
}

QWidget *TaskPage::metric(const QString &label, const char *name, QLabel *&shown)
{
    auto *tile = new QFrame;
    setRole(tile, "tile");
    auto *l = new QVBoxLayout(tile);
    l->setContentsMargins(14, 10, 14, 10);
    l->setSpacing(4);
    l->addWidget(plainLabel(label, textFont(TextStyle::Caption), "muted"));
    QLabel *value = plainLabel(QStringLiteral("0"), textFont(TextStyle::Title2, QFont::DemiBold), "ink");
    value->setObjectName(QString::fromLatin1(name));
    l->addWidget(value);
    shown = value;
    return tile;
}

QWidget *TaskPage::makeRow(int row)
{
    const GenerationRecord &record = m_proxy->record(row);
    auto *panel = new Surface;
    panel->content()->setContentsMargins(15, 15, 15, 15);
    auto *line = new QHBoxLayout;
    auto *tick = new QCheckBox;
    tick->setObjectName(QStringLiteral("select"));
    tick->setAccessibleName(QStringLiteral("选择 ") + record.title);
    tick->setChecked(m_context.state.selectedTaskIDs().contains(record.id));
    const QString id = record.id;
    PageState &state = m_context.state;
    connect(tick, &QCheckBox::toggled, this, [&state, id](bool on) {
        StringSet ids = state.selectedTaskIDs();
        on ? void(ids.insert(id)) : void(ids.remove(id));
        state.setSelectedTaskIDs(ids);
    });
    // Each made row follows the ticks itself: a tick costs the rows on screen, not the list.
    connect(&state, &PageState::selectedTaskIDsChanged, tick, [&state, tick, id] {
        const QSignalBlocker quiet(tick);
        tick->setChecked(state.selectedTaskIDs().contains(id));
    });
    line->addWidget(tick, 0, Qt::AlignTop);
    auto *taskRow = new TaskRow(m_context, record, m_expanded.contains(id));
    // The row view sees the row's new height itself.
    connect(taskRow, &TaskRow::expandedChanged, this, [this](const QString &recordID, bool open) {
        open ? void(m_expanded.insert(recordID)) : void(m_expanded.remove(recordID));
    });
    line->addWidget(taskRow, 1);
    panel->content()->addLayout(line);
    return panel;
}

void TaskPage::applyCriteria()
{
    const PageState &state = m_context.state;
    m_proxy->setCriteria(m_context.hidden.deletedTaskIDs(), state.taskSearch(), state.taskFilter());
    showCounts();
}

void TaskPage::recount()
{
    m_counts.reset(m_context.hidden.deletedTaskIDs(), m_context.state.selectedTaskIDs());
    showCounts();
}

void TaskPage::showCounts()
{
    m_recordCount->setText(QString::number(m_counts.records()));
    m_linkCount->setText(QString::number(m_counts.links()));
    m_savedCount->setText(QString::number(m_counts.saved()));
    m_bar->setCounts(m_counts.ticked(), m_counts.records());
    const bool any = m_counts.records() > 0;
    const bool listed = m_proxy->rowCount() > 0;
    m_noRecords->setVisible(!any);
    m_noMatches->setVisible(any && !listed);
}

QSet<QString> TaskPage::visibleIDs() const
{
    QSet<QString> ids;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        ids.insert(m_proxy->record(row).id);
    return ids;
}

QSet<QString> TaskPage::allIDs() const
{
    QSet<QString> ids;
    for (const GenerationRecord &r : m_context.app.generationRecords())
        if (m_counts.listed(r.id))
            ids.insert(r.id);
    return ids;
}

} // namespace hv
