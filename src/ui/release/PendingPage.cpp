/*
 * Shows the release records of the selected account as a list of cards under a header with batch
 * controls, counters, captions, filters and the selection bar. Jobs flow from the store through a
 * model to a filtering proxy, which feeds the list, while a tally beside the proxy keeps the
 * counts that the header shows. A change of account or hidden records goes to both the proxy and
 * the tally; a change of the state filter goes to the proxy alone. Buttons call the manager or set
 * the shared page state, and their effects return through signals to the refresh methods.
 */
#include "ui/release/PendingPage.h"

#include "base/Clock.h"
#include "base/Detach.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/RecordSelectionBar.h"
#include "ui/release/ReleaseAccountPicker.h"
#include "ui/release/ReleaseJobCard.h"
#include "ui/release/ReleaseJobTally.h"
#include "ui/release/ReleaseJobsModel.h"
#include "ui/release/ReleaseRecordRules.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

// The proxy and the tally both work on m_jobs, and members are initialised in the order of their
// declaration, so m_jobs has to be declared before m_tally.
PendingPage::PendingPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_manager(context.fanqie()),
      m_jobs(new ReleaseJobsModel(m_manager.jobStore(), this)),
      m_proxy(new ReleaseFilterProxy(this)),
      m_tally(new ReleaseJobTally(*m_jobs, this))
{
    m_proxy->setSourceModel(m_jobs);
    PageState &state = m_context.state;

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_list = new LazyRowView([this](const QModelIndex &index) { return makeCard(index.row()); },
                             [this](const QModelIndex &index) {
                                 // Gives 360 for a row whose job is expanded and 150 for the
                                 // others. Testing for an empty set first avoids fetching the job
                                 // of each row when nothing is expanded.
                                 return !m_expanded.isEmpty() && m_expanded.contains(m_proxy->job(index.row()).id) ? 360 : 150;
                             });
    m_list->setObjectName(QStringLiteral("releaseList"));
    m_list->setSpacing(5);
    m_list->setModel(m_proxy);
    // This call also creates the labels, the selection bar and the empty card that the refresh
    // methods use without a null check, so it must come before the signals are connected and the
    // criteria applied.
    m_list->setHeaderWidget(pageHeader());
    l->addWidget(m_list);

    // The filter changes which rows are listed but not the counts, so the tally is left out here.
    connect(&state, &PageState::pendingFilterChanged, this, &PendingPage::applyFilter);
    connect(&m_context.hidden, &HiddenRecords::deletedReleaseIDsChanged, this, &PendingPage::applyCriteria);
    connect(&m_manager, &FanqieUploadManager::selectedAccountIDChanged, this, &PendingPage::applyCriteria);
    connect(&state, &PageState::selectedReleaseIDsChanged, this, [this] {
        forEachCard(&ReleaseJobCard::refreshState);
        countTicks();
    });
    connect(&state, &PageState::libraryMessageChanged, this, &PendingPage::refreshCaptions);
    connect(m_tally, &ReleaseJobTally::changed, this, &PendingPage::refresh);
    // The tick count follows the jobs that join or leave by difference, and the ticks themselves.
    connect(m_tally, &ReleaseJobTally::heldChanged, this, [this](const QString &id, bool held) {
        // Adjusts the count by one and so avoids a pass over the ticks: with 3 counted, a ticked
        // job that leaves makes it 2. The selection bar gets the new number when refresh next
        // runs.
        if (m_context.state.selectedReleaseIDs().contains(id))
            m_ticked += held ? 1 : -1;
    });
    connect(m_tally, &ReleaseJobTally::recounted, this, &PendingPage::countTicks);
    // A job that changes is shown again in its card, if it has one; the rest of the list stays.
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
        // The rows are those of the proxy, the same numbering the list and m_proxy->job use. Rows
        // without a card give a null pointer and are skipped.
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            if (auto *card = qobject_cast<ReleaseJobCard *>(m_list->rowWidget(row)))
                card->showJob(m_proxy->job(row));
    });
    // Every change of the jobs reaches the tally first (by row, or as a recount), which refreshes
    // the page; what the jobs' own signal adds is only the drafts a contract still waits on.
    connect(&m_manager, &FanqieUploadManager::jobsChanged, this, &PendingPage::refreshDrafts);
    for (auto signal : {&FanqieUploadManager::isWorkingChanged,
                        &FanqieUploadManager::batchRunningChanged, &FanqieUploadManager::batchProgressChanged,
                        &FanqieUploadManager::preflightSummaryChanged, &FanqieUploadManager::messageChanged,
                        &FanqieUploadManager::keepElectronicSignPageChanged})
        connect(&m_manager, signal, this, &PendingPage::refresh);
    // refresh covers only the header, so the cards have to be told separately that the manager
    // became busy or idle.
    connect(&m_manager, &FanqieUploadManager::isWorkingChanged, this, [this] { forEachCard(&ReleaseJobCard::refreshState); });
    applyCriteria();
}

QWidget *PendingPage::pageHeader()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("releasePageHeader"));
    auto *l = new QVBoxLayout(page);
    // 16 to the first card, which keeps its own 5 above it.
    l->setContentsMargins(0, 0, 0, 11);
    l->setSpacing(16);
    l->addWidget(header());
    l->addWidget(batchCard());
    l->addWidget(statusCard());
    m_preflight = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_preflight->setObjectName(QStringLiteral("preflightSummary"));
    m_message = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_message->setObjectName(QStringLiteral("releaseMessage"));
    m_libraryMessage = plainLabel(QString(), textFont(TextStyle::Caption), "mint");
    m_libraryMessage->setObjectName(QStringLiteral("libraryMessage"));
    // The captions start hidden; refreshCaptions decides which of them have something to show.
    for (QLabel *caption : {m_preflight, m_message, m_libraryMessage}) {
        caption->setWordWrap(true);
        caption->hide();
        l->addWidget(caption);
    }

    PageState &state = m_context.state;
    auto *filters = new QHBoxLayout;
    filters->addWidget(plainLabel(QStringLiteral("发行状态"), textFont(TextStyle::Subheadline), "ink"));
    auto *group = new QButtonGroup(page);
    for (const QString &option : ReleaseRecords::filterOptions()) {
        auto *b = new QPushButton(option);
        b->setObjectName(QStringLiteral("filter:") + option);
        b->setCheckable(true);
        b->setChecked(state.pendingFilter() == option);
        group->addButton(b);
        // The option is captured by value because the loop variable is gone by the time of a
        // click. The button only sets the filter on the page state, whose signal then leads to
        // applyFilter.
        connect(b, &QPushButton::clicked, &state, [&state, option] { state.setPendingFilter(option); });
        filters->addWidget(b);
    }
    filters->addStretch(1);
    l->addLayout(filters);

    m_bar = new RecordSelectionBar(m_context, true);
    const FanqieJobStore &store = m_manager.jobStore();
    const HiddenRecords &hidden = m_context.hidden;
    // Decides whether a job belongs to this page: it exists in the store, is assigned to the
    // selected account and is not hidden. The state filter plays no part, so a ticked job stays
    // counted when the filter takes it off the list.
    const auto holds = [this, &store, &hidden](const QString &id) {
        const FanqieUploadJob *job = store.find(id);
        return job && job->accountID && *job->accountID == m_manager.selectedAccountID() && !hidden.deletedReleaseIDs().contains(id);
    };
    // Kept for countTicks, so that the tick count and the selection bar follow the same rule.
    m_holds = holds;
    // The first function collects the rows that pass the filter, the second the jobs of the
    // account in whatever state. With 10 jobs, 3 of them matching the filter, they return 3 and 10
    // IDs.
    m_bar->setListing({[this] {
                           QSet<QString> ids;
                           for (int row = 0; row < m_proxy->rowCount(); ++row)
                               ids.insert(m_proxy->job(row).id);
                           return ids;
                       },
                       [&store, holds] {
                           QSet<QString> ids;
                           for (const FanqieUploadJob &job : store.jobs())
                               if (holds(job.id))
                                   ids.insert(job.id);
                           return ids;
                       },
                       holds, [this] { return m_tally->hidden() > 0; }});
    l->addWidget(m_bar);
    l->addWidget(emptyCard());
    return page;
}

QWidget *PendingPage::header()
{
    auto *panel = new Surface;
    auto *row = new QHBoxLayout;
    row->addWidget(sectionTitle(QStringLiteral("发行追踪"), QStringLiteral("发行记录")));
    row->addStretch(1);
    row->addWidget(new ReleaseAccountPicker(m_context));
    auto *settings = new QPushButton(QStringLiteral("发行设置"));
    setRole(settings, "tinted");
    PageState &state = m_context.state;
    // Only raises a flag on the page state; this page does not open the sheet itself.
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
    // A start here answers for itself: the library's last message is cleared.
    auto *preflight = new QPushButton(QStringLiteral("发行预检"));
    preflight->setObjectName(QStringLiteral("preflight"));
    setRole(preflight, "tinted");
    connect(preflight, &QPushButton::clicked, this, [this] {
        m_context.state.setLibraryMessage(QString());
        m_manager.runPreflight(std::nullopt, std::nullopt);
    });
    m_lyrics = new QPushButton(QStringLiteral("查找同名歌词"));
    m_lyrics->setObjectName(QStringLiteral("findLyrics"));
    setRole(m_lyrics, "tinted");
    connect(m_lyrics, &QPushButton::clicked, this, [this] {
        m_context.state.setLibraryMessage(QString());
        m_manager.refreshMissingLyrics();
    });
    m_pause = new QPushButton(QStringLiteral("当前歌曲后暂停"));
    setRole(m_pause, "gold");
    connect(m_pause, &QPushButton::clicked, this, [this] { m_manager.pauseBatchUpload(); });
    // The song in flight ends at once: its draft stays on the page for checking.
    m_stopSong = new QPushButton(QStringLiteral("立即停止当前歌曲"));
    m_stopSong->setObjectName(QStringLiteral("stopCurrentSong"));
    setRole(m_stopSong, "destructive");
    connect(m_stopSong, &QPushButton::clicked, this, [this] { m_manager.stopCurrentSong(); });
    // Created without a text: refresh writes the label, because it contains the number of songs
    // that are ready.
    m_start = new QPushButton;
    m_start->setObjectName(QStringLiteral("startBatch"));
    setRole(m_start, "primary");
    connect(m_start, &QPushButton::clicked, this, &PendingPage::startBatch);
    // The list is for buttons whose only condition is an idle manager. The lyrics and start
    // buttons have further conditions and are handled one by one in refresh.
    m_workGuarded << preflight;
    for (QWidget *w : {static_cast<QWidget *>(preflight), static_cast<QWidget *>(m_lyrics),
                       static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_stopSong), static_cast<QWidget *>(m_start)})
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
    // Not added to m_workGuarded: refresh enables this button itself, and refreshDrafts decides
    // whether it is visible.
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

// Shown when the account has no unhidden record at all. A state filter that matches nothing does
// not bring it up, since its condition comes from the tally and not from the proxy.
QWidget *PendingPage::emptyCard()
{
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("noReleaseRecords"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(emptyState(QStringLiteral("当前账号还没有发行记录。到成品库选择歌曲并启动发行。")));
    auto *library = new QPushButton(QStringLiteral("前往成品库"));
    library->setObjectName(QStringLiteral("goToLibrary"));
    setRole(library, "primary");
    connect(library, &QPushButton::clicked, &m_context.state, &PageState::openLibrary);
    emptyLayout->addWidget(library, 0, Qt::AlignLeft);
    m_empty = empty;
    return empty;
}

// Clears the old library message, switches the page and starts the upload a moment later from a
// detached coroutine. The coroutine does not touch this page, which may be gone by then.
void PendingPage::startBatch()
{
    m_context.state.setLibraryMessage(QString());
    m_context.state.setPage(QStringLiteral("fanqie"));
    QPointer<FanqieUploadManager> manager(&m_manager);
    // The pointer is a parameter and not a capture. Parameters are copied into the coroutine's
    // frame, while captures belong to the lambda object, which is destroyed at the end of this
    // statement, before the wait is over.
    detach([](QPointer<FanqieUploadManager> m) -> QCoro::Task<> {
        co_await clock().sleep(std::chrono::milliseconds(350));
        // The manager may have been destroyed during the 350 ms; the QPointer is then null and
        // nothing is started.
        if (m)
            m->startBatchUpload(std::nullopt, std::nullopt);
    }(manager), "startBatchUpload");
}

// The row counts within the filtered list, so the job has to come from the proxy and not from the
// source model.
ReleaseJobCard *PendingPage::makeCard(int row)
{
    auto *card = new ReleaseJobCard(m_manager, m_context.state, m_expanded, m_proxy->job(row));
    return card;
}

void PendingPage::forEachCard(const std::function<void(ReleaseJobCard *)> &apply)
{
    // The cards on screen; dropped ones are hidden until they are deleted.
    for (ReleaseJobCard *card : m_list->viewport()->findChildren<ReleaseJobCard *>(Qt::FindDirectChildrenOnly))
        if (!card->isHidden())
            apply(card);
}

void PendingPage::applyFilter()
{
    m_proxy->setCriteria(m_manager.selectedAccountID(), m_context.hidden.deletedReleaseIDs(), m_context.state.pendingFilter());
}

// The tally gets no state filter, so its counters keep covering every state while the list shows
// just one.
void PendingPage::applyCriteria()
{
    applyFilter();
    m_tally->setCriteria(m_manager.selectedAccountID(), m_context.hidden.deletedReleaseIDs());
}

void PendingPage::refresh()
{
    // Everything here reads kept counts: no pass over the jobs.
    const int ready = m_tally->batchReady();
    const bool working = m_manager.isWorking();
    m_start->setText(QStringLiteral("一键开始批量上传 · ") + QString::number(ready) + QStringLiteral(" 首"));
    // With 5 songs ready and an idle manager the button reads "… · 5 首" and can be pressed; with 0
    // it stays visible but disabled.
    m_start->setEnabled(!working && ready > 0);
    // The start button and the pair of pause and stop buttons take turns, depending on whether a
    // batch runs. Being busy is a separate flag: other work disables the start button without
    // hiding it.
    m_start->setVisible(!m_manager.batchRunning());
    m_pause->setVisible(m_manager.batchRunning());
    m_stopSong->setVisible(m_manager.batchRunning());
    for (QPushButton *b : m_workGuarded)
        b->setEnabled(!working);
    // Needs at least one job as well as an idle manager, which is why this button is not in the
    // loop above.
    m_lyrics->setEnabled(!working && m_tally->jobs() > 0);
    refreshDrafts();
    m_restartDrafts->setEnabled(!working);
    // Progress text from the manager takes precedence. Without it the caption describes what a
    // batch does, and its ending depends on whether the signing page is to be kept.
    m_batchCaption->setText(!m_manager.batchProgress().isEmpty()
                                ? m_manager.batchProgress()
                                : QStringLiteral("自动上传、核对合同并确认签署；合同生成中即完成，")
                                      + (m_manager.keepElectronicSignPage() ? QStringLiteral("页面保留。") : QStringLiteral("关闭本批发行页面。")));
    m_counters->setText(ReleaseRecords::counterLine([this](const QString &state) { return m_tally->inState(state); })
                            .join(QStringLiteral("  ")));
    refreshCaptions();
    // Counts records regardless of the filter, so an empty list under a narrow filter does not
    // send the user to the library.
    m_empty->setVisible(m_tally->unhidden() == 0);
    m_bar->setCounts(m_ticked, m_tally->unhidden());
}

// Split from refresh because the manager's jobsChanged needs only this check. Either source is
// enough: jobs waiting for authorization, or drafts the tally counts as unresolved.
void PendingPage::refreshDrafts()
{
    m_restartDrafts->setVisible(!m_manager.authorizationJobIDs().isEmpty() || m_tally->unresolvedDrafts() > 0);
}

// Counts anew where single steps do not suffice, as after a changed selection or a recount. Ticks
// on jobs of another account or on hidden jobs remain selected but are not counted: 5 ticks with 2
// of them elsewhere give 3.
void PendingPage::countTicks()
{
    // Over the ticks, not over the jobs.
    m_ticked = 0;
    for (const QString &id : m_context.state.selectedReleaseIDs())
        m_ticked += m_holds(id) ? 1 : 0;
    m_bar->setCounts(m_ticked, m_tally->unhidden());
}

void PendingPage::refreshCaptions()
{
    // A caption that repeats one shown above it is left out.
    QStringList shown;
    // Captions are placed from top to bottom, and a text counts as shown only if its label is
    // visible. If the manager's message and the library message are both "A", the first appears
    // and the second is hidden.
    const auto place = [&shown](QLabel *caption, const QString &text, bool wanted) {
        const bool show = wanted && !text.isEmpty() && !shown.contains(text);
        caption->setText(text);
        caption->setVisible(show);
        if (show)
            shown << text;
    };
    place(m_preflight, m_manager.preflightSummary(), true);
    place(m_message, m_manager.message(), true);
    // Shown only while the tally has jobs. With none, the text is still set on the label, but the
    // label stays hidden.
    place(m_libraryMessage, m_context.state.libraryMessage(), m_tally->jobs() > 0);
}

} // namespace hv
