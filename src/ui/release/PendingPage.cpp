#include "ui/release/PendingPage.h"

#include "base/Clock.h"
#include "base/Detach.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/RecordSelectionBar.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/release/ReleaseJobsModel.h"
#include "ui/release/ReleaseRecordRules.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv {

namespace {

const char *toneRole(ReleaseRecords::Tone tone)
{
    switch (tone) {
    case ReleaseRecords::Tone::Mint:
        return "mint";
    case ReleaseRecords::Tone::Orange:
        return "orange";
    case ReleaseRecords::Tone::Muted:
        break;
    }
    return "muted";
}

QString versionText(const FanqieUploadJob &job) { return QString::number(job.version + 1); }

} // namespace

PendingPage::PendingPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_manager(context.fanqie()),
      m_jobs(new ReleaseJobsModel(m_manager.jobStore(), this)),
      m_proxy(new ReleaseFilterProxy(this))
{
    m_proxy->setSourceModel(m_jobs);
    PageState &state = m_context.state;

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    l->addWidget(header());
    l->addWidget(batchCard());
    l->addWidget(statusCard());
    m_preflight = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_message = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_message->setObjectName(QStringLiteral("releaseMessage"));
    m_libraryMessage = plainLabel(QString(), textFont(TextStyle::Caption), "mint");
    for (QLabel *caption : {m_preflight, m_message, m_libraryMessage}) {
        caption->setWordWrap(true);
        l->addWidget(caption);
    }

    auto *filters = new QHBoxLayout;
    filters->addWidget(plainLabel(QStringLiteral("发行状态"), textFont(TextStyle::Subheadline), "ink"));
    auto *group = new QButtonGroup(this);
    for (const QString &option : ReleaseRecords::filterOptions()) {
        auto *b = new QPushButton(option);
        b->setObjectName(QStringLiteral("filter:") + option);
        b->setCheckable(true);
        b->setChecked(state.pendingFilter() == option);
        group->addButton(b);
        connect(b, &QPushButton::clicked, &state, [&state, option] { state.setPendingFilter(option); });
        filters->addWidget(b);
    }
    filters->addStretch(1);
    l->addLayout(filters);

    m_bar = new RecordSelectionBar(context, true);
    l->addWidget(m_bar);

    auto *empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(emptyState(QStringLiteral("当前账号还没有发行记录。到成品库选择歌曲并启动发行。")));
    auto *library = new QPushButton(QStringLiteral("前往成品库"));
    library->setObjectName(QStringLiteral("goToLibrary"));
    setRole(library, "primary");
    connect(library, &QPushButton::clicked, &state, &PageState::openLibrary);
    emptyLayout->addWidget(library, 0, Qt::AlignLeft);
    m_empty = empty;
    m_empty->setObjectName(QStringLiteral("noReleaseRecords"));
    l->addWidget(m_empty);

    m_list = new LazyRowView([this](const QModelIndex &index) { return makeCard(index.row()); },
                             [this](const QModelIndex &index) {
                                 return m_expanded.contains(m_proxy->job(index.row()).id) ? 360 : 150;
                             });
    m_list->setObjectName(QStringLiteral("releaseList"));
    m_list->setSpacing(5);
    m_list->setModel(m_proxy);
    l->addWidget(m_list, 1);
    l->addStretch();

    connect(&state, &PageState::pendingFilterChanged, this, &PendingPage::applyCriteria);
    connect(&m_context.hidden, &HiddenRecords::deletedReleaseIDsChanged, this, &PendingPage::applyCriteria);
    connect(&m_manager, &FanqieUploadManager::selectedAccountIDChanged, this, &PendingPage::applyCriteria);
    connect(&state, &PageState::selectedReleaseIDsChanged, m_list, &LazyRowView::remakeRows);
    connect(&state, &PageState::libraryMessageChanged, this, &PendingPage::refresh);
    connect(&m_manager, &FanqieUploadManager::jobsChanged, this, &PendingPage::refresh);
    for (auto signal : {&FanqieUploadManager::isWorkingChanged, &FanqieUploadManager::batchRunningChanged,
                        &FanqieUploadManager::batchProgressChanged, &FanqieUploadManager::preflightSummaryChanged,
                        &FanqieUploadManager::messageChanged, &FanqieUploadManager::keepElectronicSignPageChanged})
        connect(&m_manager, signal, this, &PendingPage::refresh);
    connect(&m_manager, &FanqieUploadManager::isWorkingChanged, m_list, &LazyRowView::remakeRows);
    applyCriteria();
}

QWidget *PendingPage::header()
{
    auto *panel = new Surface;
    auto *row = new QHBoxLayout;
    row->addWidget(sectionTitle(QStringLiteral("发行追踪"), QStringLiteral("发行记录")));
    row->addStretch(1);
    auto *settings = new QPushButton(QStringLiteral("发行设置"));
    setRole(settings, "tinted");
    PageState &state = m_context.state;
    connect(settings, &QPushButton::clicked, &state, [&state] { state.setShowReleaseSettings(true); });
    row->addWidget(settings);
    panel->content()->addLayout(row);
    return panel;
}

QWidget *PendingPage::batchCard()
{
    auto *panel = new Surface;
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *preflight = new QPushButton(QStringLiteral("发行预检"));
    setRole(preflight, "tinted");
    connect(preflight, &QPushButton::clicked, this, [this] { m_manager.runPreflight(std::nullopt, std::nullopt); });
    auto *lyrics = new QPushButton(QStringLiteral("查找同名歌词"));
    lyrics->setObjectName(QStringLiteral("findLyrics"));
    setRole(lyrics, "tinted");
    connect(lyrics, &QPushButton::clicked, this, [this] { m_manager.refreshMissingLyrics(); });
    m_pause = new QPushButton(QStringLiteral("当前歌曲后暂停"));
    setRole(m_pause, "gold");
    connect(m_pause, &QPushButton::clicked, this, [this] { m_manager.pauseBatchUpload(); });
    m_start = new QPushButton;
    m_start->setObjectName(QStringLiteral("startBatch"));
    setRole(m_start, "primary");
    connect(m_start, &QPushButton::clicked, this, &PendingPage::startBatch);
    m_workGuarded << preflight << lyrics;
    for (QWidget *w : {static_cast<QWidget *>(preflight), static_cast<QWidget *>(lyrics),
                       static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_start)})
        row->addWidget(w);
    row->addStretch(1);
    m_batchCaption = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_batchCaption->setObjectName(QStringLiteral("batchCaption"));
    row->addWidget(m_batchCaption);
    panel->content()->addLayout(row);
    return panel;
}

QWidget *PendingPage::statusCard()
{
    auto *panel = new Surface;
    auto *row = new QHBoxLayout;
    m_counters = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_counters->setObjectName(QStringLiteral("stateCounters"));
    row->addWidget(m_counters);
    row->addStretch(1);
    auto *artists = new QPushButton(QStringLiteral("核对艺人选择"));
    connect(artists, &QPushButton::clicked, this, [this] { m_manager.inspectArtistBindings(); });
    m_restartDrafts = new QPushButton(QStringLiteral("重新准备未提交草稿"));
    m_restartDrafts->setObjectName(QStringLiteral("restartDrafts"));
    connect(m_restartDrafts, &QPushButton::clicked, this, [this] { m_manager.restartUnsubmittedDrafts(); });
    row->addWidget(m_restartDrafts);
    m_workGuarded << artists;
    row->addWidget(artists);
    auto *works = new QPushButton(QStringLiteral("核对官网记录"));
    works->setObjectName(QStringLiteral("officialWorks"));
    setRole(works, "tinted");
    connect(works, &QPushButton::clicked, this, [this] {
        m_context.state.setPage(QStringLiteral("fanqie"));
        m_manager.openOfficialWorks();
    });
    m_workGuarded << works;
    row->addWidget(works);
    panel->content()->addLayout(row);
    return panel;
}

void PendingPage::startBatch()
{
    m_context.state.setPage(QStringLiteral("fanqie"));
    QPointer<FanqieUploadManager> manager(&m_manager);
    detach([](QPointer<FanqieUploadManager> m) -> QCoro::Task<> {
        co_await clock().sleep(std::chrono::milliseconds(350));
        if (m)
            m->startBatchUpload(std::nullopt, std::nullopt);
    }(manager), "startBatchUpload");
}

QWidget *PendingPage::makeCard(int row)
{
    const FanqieUploadJob job = m_proxy->job(row);
    PageState &state = m_context.state;
    auto *panel = new Surface;
    panel->content()->setContentsMargins(15, 15, 15, 15);
    panel->content()->setSpacing(10);

    auto *title = new QHBoxLayout;
    auto *tick = new QCheckBox;
    tick->setObjectName(QStringLiteral("select"));
    tick->setAccessibleName(QStringLiteral("选择 ") + job.title + QStringLiteral(" 版本 ") + versionText(job));
    tick->setChecked(state.selectedReleaseIDs().contains(job.id));
    const QString id = job.id;
    connect(tick, &QCheckBox::toggled, &state, [&state, id](bool on) {
        StringSet ids = state.selectedReleaseIDs();
        on ? void(ids.insert(id)) : void(ids.remove(id));
        state.setSelectedReleaseIDs(ids);
    });
    title->addWidget(tick);
    QLabel *name = plainLabel(job.title + QStringLiteral(" · 版本 ") + versionText(job), textFont(TextStyle::Headline), "ink");
    name->setObjectName(QStringLiteral("jobTitle"));
    title->addWidget(name);
    title->addStretch(1);
    const ReleaseRecords::StatusLabel status = ReleaseRecords::statusLabel(job);
    QLabel *statusLabel = plainLabel(status.text, textFont(TextStyle::Caption), toneRole(status.tone));
    statusLabel->setObjectName(QStringLiteral("jobStatus"));
    title->addWidget(statusLabel);
    panel->content()->addLayout(title);

    auto *disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("recordDisclosure"));
    disclosure->setText(QStringLiteral("发行资料与官网核对"));
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const bool open = m_expanded.contains(id);
    disclosure->setChecked(open);
    disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    panel->content()->addWidget(disclosure);
    // The record controls exist only while the group is open.
    if (open)
        panel->content()->addWidget(new FanqieReleaseRecordControls(m_manager, job));
    connect(disclosure, &QToolButton::toggled, this, [this, id](bool on) {
        on ? void(m_expanded.insert(id)) : void(m_expanded.remove(id));
        m_list->remakeRows();
    });

    const QString musician = job.musicianName.value_or(QString()).isEmpty() ? QStringLiteral("待指定") : *job.musicianName;
    QLabel *detail = plainLabel(job.detail + QStringLiteral(" · 音乐人：") + musician, textFont(TextStyle::Caption), "muted");
    detail->setObjectName(QStringLiteral("jobDetail"));
    detail->setWordWrap(true);
    panel->content()->addWidget(detail);

    auto *actions = new QHBoxLayout;
    auto *retry = new QPushButton(QStringLiteral("重试发行"));
    setRole(retry, "primary");
    retry->setEnabled(!m_manager.isWorking() && !job.isReleased() && FanqieUploadJob::uploadableStates().contains(job.state));
    const QString recordID = job.recordID;
    connect(retry, &QPushButton::clicked, this, [this, id, recordID] {
        m_manager.setFocusedJobID(id);
        m_manager.startBatchUpload(QSet<QString>{recordID}, std::nullopt);
    });
    actions->addWidget(retry);
    const bool uploadable = FanqieUploadJob::uploadableStates().contains(job.state);
    auto *assign = new QPushButton(QStringLiteral("指定当前音乐人"));
    assign->setEnabled(!m_manager.artist().isEmpty() && !m_manager.isWorking() && uploadable);
    connect(assign, &QPushButton::clicked, this, [this, job] { m_manager.assignCurrentMusician(job); });
    actions->addWidget(assign);
    if (job.lyrics.isEmpty()) {
        auto *lyrics = new QPushButton(QStringLiteral("补充歌词"));
        connect(lyrics, &QPushButton::clicked, this, [this, job] { m_manager.chooseLyrics(job); });
        actions->addWidget(lyrics);
    }
    auto *cancel = new QPushButton(QStringLiteral("取消未开始的发行"));
    cancel->setEnabled(!m_manager.isWorking() && !job.isReleased() && uploadable);
    connect(cancel, &QPushButton::clicked, this, [this, job] { m_manager.cancelUnstartedRelease(job); });
    actions->addWidget(cancel);
    actions->addStretch(1);
    panel->content()->addLayout(actions);
    return panel;
}

void PendingPage::applyCriteria()
{
    m_proxy->setCriteria(m_manager.selectedAccountID(), m_context.hidden.deletedReleaseIDs(), m_context.state.pendingFilter());
    refresh();
}

void PendingPage::refresh()
{
    const FanqieUploadJobList visible = m_manager.visibleJobs();
    const StringSet &hidden = m_context.hidden.deletedReleaseIDs();
    QSet<QString> all;
    for (const FanqieUploadJob &j : visible)
        if (!hidden.contains(j.id))
            all.insert(j.id);
    QSet<QString> shown;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        shown.insert(m_proxy->job(row).id);
    m_bar->setIDs(shown, all);

    // One pass per change over the account's jobs, never per card.
    const int ready = ReleaseRecords::batchReadyCount(visible);
    const bool working = m_manager.isWorking();
    m_start->setText(QStringLiteral("一键开始批量上传 · ") + QString::number(ready) + QStringLiteral(" 首"));
    m_start->setEnabled(!working && ready > 0);
    m_start->setVisible(!m_manager.batchRunning());
    m_pause->setVisible(m_manager.batchRunning());
    for (QPushButton *b : m_workGuarded)
        b->setEnabled(!working);
    m_workGuarded.at(1)->setEnabled(!working && !visible.isEmpty());
    m_restartDrafts->setVisible(m_manager.hasUnresolvedDraft());
    m_restartDrafts->setEnabled(!working);
    m_batchCaption->setText(!m_manager.batchProgress().isEmpty()
                                ? m_manager.batchProgress()
                                : QStringLiteral("自动上传、核对合同并确认签署；合同生成中即完成，")
                                      + (m_manager.keepElectronicSignPage() ? QStringLiteral("页面保留。") : QStringLiteral("关闭本批发行页面。")));
    m_counters->setText(ReleaseRecords::counterLine(visible).join(QStringLiteral("  ")));
    m_preflight->setText(m_manager.preflightSummary());
    m_preflight->setVisible(!m_manager.preflightSummary().isEmpty());
    m_message->setText(m_manager.message());
    m_message->setVisible(!m_manager.message().isEmpty());
    m_libraryMessage->setText(m_context.state.libraryMessage());
    m_libraryMessage->setVisible(!m_context.state.libraryMessage().isEmpty() && !visible.isEmpty());
    m_empty->setVisible(all.isEmpty());
    m_list->setVisible(!all.isEmpty());
}

} // namespace hv
