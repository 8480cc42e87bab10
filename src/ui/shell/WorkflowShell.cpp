#include "ui/shell/WorkflowShell.h"
#include "app/WorkflowHeartbeat.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/Theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace hv {

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    setRole(line, "divider");
    return line;
}

QStringList sorted(const StringSet &ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

StringSet readHidden(Settings &settings, const QString &key)
{
    const QStringList ids = settings.stringList(key).value_or(QStringList{});
    return StringSet(ids.begin(), ids.end());
}

} // namespace

WorkflowShell::WorkflowShell(AppModel &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("hvWorkflowShell"));
    m_deletedTaskIDs = readHidden(m_app.settings(), hiddenTasksKey);
    m_deletedReleaseIDs = readHidden(m_app.settings(), hiddenReleasesKey);

    setMinimumSize(1080, 680);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header());

    auto *working = new QHBoxLayout;
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    root->addLayout(working, 1);

    auto *sidebarColumn = new QScrollArea;
    sidebarColumn->setObjectName(QStringLiteral("hvSidebarColumn"));
    sidebarColumn->setFixedWidth(218);
    sidebarColumn->setWidgetResizable(true);
    sidebarColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarColumn->setWidget(sidebar());
    working->addWidget(sidebarColumn);

    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("hvMainColumn"));
    main->setAttribute(Qt::WA_StyledBackground);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(hero());
    mainLayout->addWidget(divider());
    m_pageHost = new QWidget;
    m_pageHostLayout = new QVBoxLayout(m_pageHost);
    m_pageHostLayout->setContentsMargins(0, 0, 0, 0);
    m_pageHostLayout->setSpacing(0);
    mainLayout->addWidget(m_pageHost, 1);
    working->addWidget(main, 1);

    connect(this, &WorkflowShell::pageChanged, this, [this] {
        updateChrome();
        routePage();
    });
    connect(this, &WorkflowShell::deletedTaskIDsChanged, this, &WorkflowShell::updateBadges);
    connect(&m_app, &AppModel::generationRecordsChanged, this, &WorkflowShell::updateBadges);
    connect(this, &WorkflowShell::showRecordDeleteConfirmationChanged, this, [this] {
        if (m_showRecordDeleteConfirmation)
            presentHideConfirmation();
        else if (m_confirmation)
            m_confirmation->done(QMessageBox::Cancel);
    });
    connect(this, &WorkflowShell::showReleaseSettingsChanged, this, [this] {
        if (m_showReleaseSettings)
            presentReleaseSettings();
        else if (m_releaseSheet)
            m_releaseSheet->done(QDialog::Accepted);
    });

    m_heartbeat = new WorkflowHeartbeat(m_app, [this] { return fanqie(); }, this);
    connect(m_heartbeat, &WorkflowHeartbeat::libraryRescanRequested, this, &WorkflowShell::refreshLibrary);
    connect(m_heartbeat, &WorkflowHeartbeat::releasePageRequested, this,
            [this] { setPage(QStringLiteral("fanqie")); });

    updateChrome();
    updateBadges();
    routePage();
}

WorkflowShell::~WorkflowShell() = default;

FanqieUploadManager *WorkflowShell::fanqie()
{
    if (!m_fanqie)
        m_fanqie = new FanqieUploadManager(this);
    return m_fanqie;
}

GenerationRecordList WorkflowShell::visibleTaskRecords() const
{
    GenerationRecordList out;
    for (const GenerationRecord &r : m_app.generationRecords()) {
        if (!m_deletedTaskIDs.contains(r.id))
            out.append(r);
    }
    return out;
}

qint64 WorkflowShell::visibleExecutingTaskCount() const
{
    const GenerationRecordList visible = visibleTaskRecords();
    return std::count_if(visible.begin(), visible.end(),
                         [](const GenerationRecord &r) { return RecordStatus::executing().contains(r.status); });
}

qint64 WorkflowShell::visibleAttentionTaskCount() const
{
    const GenerationRecordList visible = visibleTaskRecords();
    return std::count_if(visible.begin(), visible.end(),
                         [](const GenerationRecord &r) { return RecordStatus::attention().contains(r.status); });
}

void WorkflowShell::restoreHiddenRecords(bool release)
{
    if (!release) {
        setDeletedTaskIDs({});
        m_app.settings().remove(hiddenTasksKey);
        return;
    }
    StringSet remaining = m_deletedReleaseIDs;
    for (const auto &job : fanqie()->visibleJobs())
        remaining.remove(job.id);
    setDeletedReleaseIDs(remaining);
    storeHidden(true);
}

void WorkflowShell::storeHidden(bool release)
{
    if (release)
        m_app.settings().setStringList(hiddenReleasesKey, sorted(m_deletedReleaseIDs));
    else
        m_app.settings().setStringList(hiddenTasksKey, sorted(m_deletedTaskIDs));
}

QString WorkflowShell::routeFor(const QString &id)
{
    if (id == u"artists")
        return QStringLiteral("artistCapturePage");
    if (id == u"original")
        return QStringLiteral("originalPage");
    if (id == u"copywrite" || id == u"parody")
        return QStringLiteral("referencePage");
    if (id == u"kugou")
        return QStringLiteral("kugouPage");
    if (id == u"pipeline")
        return QStringLiteral("pipelinePage");
    if (id == u"daily")
        return QStringLiteral("dailyPage");
    if (id == u"tasks")
        return QStringLiteral("taskPage");
    if (id == u"library")
        return QStringLiteral("libraryPage");
    if (id == u"fanqie")
        return QStringLiteral("pendingPage");
    return QStringLiteral("folderPage");
}

void WorkflowShell::routePage()
{
    const QString route = routeFor(m_page);
    // "copywrite" and "parody" share one view: switching between them keeps it.
    if (route == m_route && m_pageView)
        return;
    m_route = route;
    while (QLayoutItem *item = m_pageHostLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }

    QWidget *view = nullptr;
    if (route == u"artistCapturePage") view = artistCapturePage();
    else if (route == u"originalPage") view = originalPage();
    else if (route == u"referencePage") view = referencePage();
    else if (route == u"kugouPage") view = kugouPage();
    else if (route == u"pipelinePage") view = pipelinePage();
    else if (route == u"dailyPage") view = dailyPage();
    else if (route == u"taskPage") view = taskPage();
    else if (route == u"libraryPage") view = libraryPage();
    else if (route == u"pendingPage") view = pendingPage();
    else view = folderPage();
    m_pageView = view;

    if (route == u"artistCapturePage") {
        // The capture page lays out its own tables; it fills the area without scrolling.
        auto *frame = new QWidget;
        auto *l = new QVBoxLayout(frame);
        l->setContentsMargins(20, 20, 20, 20);
        l->addWidget(view);
        m_pageHostLayout->addWidget(frame);
        frame->show();
        return;
    }

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hvPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("hvPageInset"));
    auto *insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(24, 24, 24, 24);
    insetLayout->addWidget(view);
    insetLayout->addStretch(1);
    if (route != u"dailyPage")
        inset->setMaximumWidth(1500);
    row->addStretch(1);
    row->addWidget(inset, 1000);
    row->addStretch(1);
    scroll->setWidget(content);
    m_pageHostLayout->addWidget(scroll);
    scroll->show();
}

void WorkflowShell::presentHideConfirmation()
{
    if (m_confirmation)
        return;
    const qint64 n = m_recordDeleteIDs.size();
    auto *box = new QMessageBox(this);
    m_confirmation = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QStringLiteral("删除记录？"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("删除记录？"));
    box->setInformativeText(QStringLiteral("从列表删除 %1 条记录，可通过恢复记录找回。本地成品、去重历史和官网作品保留；正在执行的任务会继续。")
                                .arg(n));
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    QPushButton *remove = box->addButton(QStringLiteral("删除 %1 条记录").arg(n), QMessageBox::DestructiveRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    remove->setObjectName(QStringLiteral("confirm"));
    setRole(remove, "destructive");
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *clicked) {
        if (clicked == remove)
            confirmHide();
    });
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_showRecordDeleteConfirmation)
            setShowRecordDeleteConfirmation(false);
    });
    box->open();
}

void WorkflowShell::confirmHide()
{
    if (m_deletingReleaseHistory) {
        setDeletedReleaseIDs(m_deletedReleaseIDs + m_recordDeleteIDs);
        storeHidden(true);
        setSelectedReleaseIDs(m_selectedReleaseIDs - m_recordDeleteIDs);
    } else {
        setDeletedTaskIDs(m_deletedTaskIDs + m_recordDeleteIDs);
        storeHidden(false);
        setSelectedTaskIDs(m_selectedTaskIDs - m_recordDeleteIDs);
    }
}

void WorkflowShell::presentReleaseSettings()
{
    if (m_releaseSheet)
        return;
    auto *sheet = new QDialog(this);
    m_releaseSheet = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("发行设置"));
    sheet->setFixedSize(1100 + 40, 700 + 40);
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(20, 20, 20, 20);
    l->addWidget(releaseSettingsPage());
    connect(sheet, &QDialog::finished, this, [this] {
        if (m_showReleaseSettings)
            setShowReleaseSettings(false);
    });
    sheet->open();
}

} // namespace hv
