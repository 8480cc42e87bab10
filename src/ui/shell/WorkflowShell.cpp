/*
 * Assembles the main window's frame and keeps it in step with the models. The constructor lays out
 * the fixed parts and the page host, connects the signals and then draws the first state. When the
 * page changes, the title and sidebar are refreshed and the registry's entry makes the new view
 * from the shared page context. Record store signals feed the badge counts, and two flags in the
 * page state open and close the hide confirmation and the release settings sheet, whose callbacks
 * reset the flags.
 */
#include "ui/shell/WorkflowShell.h"
#include "ui/shell/Desktop.h"
#include "app/AppModel.h"
#include "app/WorkflowHeartbeat.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/release/WebEngineModule.h"
#include "ui/release/FanqieUploadPage.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QDialog>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace hv {

namespace {

// The frame shape draws nothing; the line's look is left to its role.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    setRole(line, "divider");
    return line;
}

} // namespace

// Members are initialised in the order the class declares them, and m_context binds to *m_state
// and *m_hidden, so those two must stay declared before it. The context gets a function for the
// release manager, not the manager itself, so building it does not create one.
WorkflowShell::WorkflowShell(AppModel &app, QWidget *parent)
    : QWidget(parent),
      m_app(app),
      m_state(new PageState(app, this)),
      m_hidden(new HiddenRecords(app.settings(), this)),
      m_context{app, [this]() -> FanqieUploadManager & { return *fanqie(); }, *m_hidden, *m_state},
      m_badges(app.recordStore())
{
    setObjectName(QStringLiteral("hvWorkflowShell"));
    setMinimumSize(1080, 680);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header());

    auto *working = new QHBoxLayout;
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    root->addLayout(working, 1);

    // Columns and scroll areas go into place before their content: measuring the content (as
    // setWidget does) polishes it, and a polished tree moved afterwards is polished again.
    auto *sidebarColumn = new QScrollArea;
    sidebarColumn->setObjectName(QStringLiteral("hvSidebarColumn"));
    sidebarColumn->setFixedWidth(218);
    // The sidebar fills the fixed width of the column and scrolls vertically when the window is
    // too low for it.
    sidebarColumn->setWidgetResizable(true);
    sidebarColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    working->addWidget(sidebarColumn);
    sidebarColumn->setWidget(sidebar());

    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("hvMainColumn"));
    main->setAttribute(Qt::WA_StyledBackground);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(hero());
    mainLayout->addWidget(divider());
    auto *pageHost = new QWidget;
    m_pageHostLayout = new QVBoxLayout(pageHost);
    m_pageHostLayout->setContentsMargins(0, 0, 0, 0);
    m_pageHostLayout->setSpacing(0);
    mainLayout->addWidget(pageHost, 1);
    working->addWidget(main, 1);
    // The release account's web view is made by its first reader (no page shows it): its web engine
    // and profile cost about as much memory as the rest of the start together.

    connect(m_state, &PageState::pageChanged, this, [this] {
        // The title and sidebar change before the new page is built.
        updateChrome();
        routePage();
    });
    // The badges follow the records row by row; a reload or a new hide list counts them again.
    const AppModel::GenerationRecordStore &store = m_app.recordStore();
    // Counts from scratch, leaving out the hidden ids, and then redraws; the row handlers below
    // only adjust the running counts.
    const auto recount = [this] {
        m_badges.reset(m_hidden->deletedTaskIDs());
        updateBadges();
    };
    connect(m_hidden, &HiddenRecords::deletedTaskIDsChanged, this, recount);
    connect(&store, &StoreBase::reloaded, this, recount);
    connect(&store, &StoreBase::rowInserted, this, [this](qsizetype row) {
        m_badges.inserted(row);
        updateBadges();
    });
    connect(&store, &StoreBase::rowChanged, this, [this](qsizetype row) {
        m_badges.changed(row);
        updateBadges();
    });
    // Removal takes two steps: the row has to be taken off the counts while it can still be read,
    // and the badges are redrawn once it is gone.
    connect(&store, &StoreBase::rowAboutToBeRemoved, this, [this](qsizetype row) { m_badges.aboutToRemove(row); });
    connect(&store, &StoreBase::rowRemoved, this, &WorkflowShell::updateBadges);
    // The first count. It is not drawn here; updateBadges at the end of the constructor does that.
    m_badges.reset(m_hidden->deletedTaskIDs());
    // The flag drives the dialog in both directions: setting it opens the box, and clearing it
    // elsewhere closes an open one as cancelled.
    connect(m_state, &PageState::showRecordDeleteConfirmationChanged, this, [this] {
        if (m_state->showRecordDeleteConfirmation())
            presentHideConfirmation();
        else if (m_confirmation)
            m_confirmation->done(QMessageBox::Cancel);
    });
    connect(m_state, &PageState::showReleaseSettingsChanged, this, [this] {
        if (m_state->showReleaseSettings())
            presentReleaseSettings();
        else if (m_releaseSheet)
            m_releaseSheet->done(QDialog::Accepted);
    });

    // Passed as a function as well, so the release manager is made when the heartbeat first asks
    // for it.
    m_heartbeat = new WorkflowHeartbeat(m_app, [this] { return fanqie(); }, this);
    connect(m_heartbeat, &WorkflowHeartbeat::libraryRescanRequested, m_state, &PageState::refreshLibrary);
    connect(m_heartbeat, &WorkflowHeartbeat::releasePageRequested, this,
            [this] { m_state->setPage(QStringLiteral("fanqie")); });

    // The signals report only later changes, so the state at the start is drawn by hand. By now
    // the labels, the entries and the page host exist.
    updateChrome();
    updateBadges();
    routePage();
}

WorkflowShell::~WorkflowShell() = default;

// The manager is a child of the frame, so the pointer stays valid as long as the frame does, and
// callers must not delete it.
FanqieUploadManager *WorkflowShell::fanqie()
{
    if (!m_fanqie) {
        FanqieUploadManager::Factories factories;
        factories.webView = makeReleaseWebEngineView;
        factories.openFile = [this](const QString &title, const QStringList &filters) -> std::optional<QString> {
            // Qt separates name filters with ";;". A cancelled dialog gives an empty path, which
            // becomes nullopt.
            const QString path = QFileDialog::getOpenFileName(this, title, QString(), filters.join(QStringLiteral(";;")));
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        };
        factories.coverChooser = [this]() -> std::optional<QString> {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择番茄音乐上传封面"), QString(),
                                                              QStringLiteral("PNG/JPG (*.png *.jpg *.jpeg)"));
            return path.isEmpty() ? std::nullopt : std::optional(path);
        };
        factories.openFolder = &Desktop::showFolder;
        factories.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
        // The stored jobs are read on a worker: the frame paints first, the release pages fill in after.
        m_fanqie = new FanqieUploadManager(std::move(factories), FanqieUploadManager::JobsLoad::Background, this);
        connect(m_fanqie, &FanqieUploadManager::logLine, this, [this](const QString &text) { m_app.appendLog(text); });
    }
    return m_fanqie;
}

// Reads the running count without going through the records, so it is cheap to call often.
qint64 WorkflowShell::visibleExecutingTaskCount() const
{
    return m_badges.executing();
}

qint64 WorkflowShell::visibleAttentionTaskCount() const
{
    return m_badges.attention();
}

// Replaces the view on screen with the one for the current page. Views are compared, not page ids,
// so moving between ids with the same view keeps the widget and its state.
void WorkflowShell::routePage()
{
    const PageEntry &entry = PageRegistry::route(m_state->page());
    // Ids that share a view ("copywrite" and "parody") keep the page on screen.
    if (entry.view == m_view && m_pageView)
        return;
    m_view = entry.view;
    // takeAt only detaches the item, so the item and its widget are disposed of separately. The
    // widget goes through deleteLater because it may be the sender of the signal that changed the
    // page.
    while (QLayoutItem *item = m_pageHostLayout->takeAt(0)) {
        // Hidden at once: the page's views stop their work now, not when the deletion comes round.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_pageView = entry.make(m_context);
    m_pageView->setObjectName(entry.view);
    QWidget *placed = placePage(m_pageView, entry);
    m_pageHostLayout->addWidget(placed);
    // A layout shows a newly added child only later, from the event loop; this shows it now.
    placed->show();
}

// Wraps the view by area: OneView is returned bare, Fill gets a 20 px margin, and the others are
// centred. Of those, OwnView stays without a scroll area.
QWidget *WorkflowShell::placePage(QWidget *view, const PageEntry &entry)
{
    if (entry.area == PageArea::OneView)
        return view;
    // What goes around the page is made in the page host: measured there (as setWidget does), the
    // page is polished where it stays.
    QWidget *host = m_pageHostLayout->parentWidget();
    if (entry.area == PageArea::Fill) {
        auto *frame = new QWidget(host);
        auto *l = new QVBoxLayout(frame);
        l->setContentsMargins(20, 20, 20, 20);
        l->addWidget(view);
        return frame;
    }

    // Centred in the available width, inset 24, at most 1500 wide unless the page is wide.
    auto *content = new QWidget(host);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("hvPageInset"));
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(24, 24, 24, 24);
    insetLayout->addWidget(view);
    if (entry.area != PageArea::WideScroll)
        inset->setMaximumWidth(1500);
    row->addStretch(1);
    // With stretches of 1, 1000 and 1 the inset takes nearly the whole width until it reaches its
    // maximum; the sides then share the rest. In a row 1900 wide, a page limited to 1500 gets 200
    // on each side.
    row->addWidget(inset, 1000);
    row->addStretch(1);
    // A page with a list of its own gets the full height and scrolls the list itself.
    if (entry.area == PageArea::OwnView)
        return content;

    // Keeps a page shorter than the viewport at the top instead of stretching it.
    insetLayout->addStretch(1);
    auto *scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("hvPageScroll"));
    // The content follows the viewport's width, which the centring above relies on.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// At most one box is open at a time. It deletes itself on closing, and the QPointer then clears,
// so the next request can open a new one.
void WorkflowShell::presentHideConfirmation()
{
    if (m_confirmation)
        return;
    const qint64 n = m_state->recordDeleteIDs().size();
    auto *box = new QMessageBox(this);
    m_confirmation = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QStringLiteral("删除记录？"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("删除记录？"));
    box->setInformativeText(QStringLiteral("从列表删除 %1 条记录，可通过恢复记录找回。本地成品、去重历史和官网作品保留；正在执行的任务会继续。")
                                .arg(n));
    QPushButton *remove = addDestructiveChoice(box, QStringLiteral("取消"), QStringLiteral("删除 %1 条记录").arg(n)).confirm;
    // This signal comes before finished, so the ids are handled before the flag is reset.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *clicked) {
        if (clicked == remove)
            confirmHide();
    });
    // Runs however the box is closed, Esc included. The check skips the reset when clearing the
    // flag was what closed the box.
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_state->showRecordDeleteConfirmation())
            m_state->setShowRecordDeleteConfirmation(false);
    });
    presentSheet(box);
}

// Hides the records and takes them out of the matching selection, so no action applies to rows
// that are out of sight: {a, b, c} selected and {a, b} hidden leaves {c}.
void WorkflowShell::confirmHide()
{
    // A copy, so the ids stay the same while hide() and its signals run.
    const StringSet ids = m_state->recordDeleteIDs();
    const bool release = m_state->deletingReleaseHistory();
    m_hidden->hide(ids, release);
    if (release)
        m_state->setSelectedReleaseIDs(m_state->selectedReleaseIDs() - ids);
    else
        m_state->setSelectedTaskIDs(m_state->selectedTaskIDs() - ids);
}

void WorkflowShell::presentReleaseSettings()
{
    if (m_releaseSheet)
        return;
    // Opening the sheet creates the release manager if nothing has asked for it yet. The callback
    // clears the flag only if it is still set.
    m_releaseSheet = FanqieUploadPage::present(this, *fanqie(), [this] {
        if (m_state->showReleaseSettings())
            m_state->setShowReleaseSettings(false);
    });
}

} // namespace hv
