#include "ui/daily/DailyPage.h"
#include "app/AppModel.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/daily/DailyPlanEditor.h"
#include "ui/daily/DailyPlanRow.h"
#include "ui/daily/DailyRunProgress.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace hv {

DailyPage::DailyPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_app(context.app), m_manager(context.fanqie()), m_state(context.state)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(18);

    auto *header = new Surface;
    header->content()->setSpacing(14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(plainLabel(QStringLiteral("音乐人任务表"), textFont(TextStyle::Title2, QFont::Bold), "ink"));
    titles->addWidget(plainLabel(QStringLiteral("每行安排一个音乐人的任务。默认手动执行，可单独开启每日定时。"),
                                 textFont(TextStyle::Caption), "muted"));
    header->content()->addLayout(titles);
    auto *buttons = new QHBoxLayout;
    auto *artists = new QPushButton(QStringLiteral("账号与艺人管理"));
    auto *add = new QPushButton(QStringLiteral("＋ 添加艺人任务"));
    auto *runSelected = new QPushButton(QStringLiteral("执行选中任务"));
    m_arrange = new QPushButton(QStringLiteral("选中任务安排新一批"));
    m_arrange->setDefault(true);
    for (QPushButton *b : {artists, add, runSelected, m_arrange})
        buttons->addWidget(b);
    buttons->addStretch();
    header->content()->addLayout(buttons);
    column->addWidget(header);

    auto *table = new QFrame;
    table->setObjectName(QStringLiteral("dailyTable"));
    setRole(table, "panel");
    m_table = new QVBoxLayout(table);
    m_table->setSpacing(0);
    m_table->setContentsMargins(0, 0, 0, 0);
    m_empty = plainLabel(QStringLiteral("暂无任务。点击添加艺人任务安排歌曲。"), textFont(TextStyle::Caption), "muted");
    m_empty->setContentsMargins(32, 32, 32, 32);
    m_table->addWidget(m_empty);
    column->addWidget(table);

    m_message = plainLabel({}, textFont(TextStyle::Caption), "muted");
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    auto *note = plainLabel(QStringLiteral("每首生成两个版本。各账号独立登录，任务绑定艺人ID；电脑需开机且软件运行。默认跳过已用题材；用完后暂停并提示补充。清理本地缓存不会重置去重历史。已有批次保持原数量；继续执行只处理未完成的步骤。"),
                            textFont(TextStyle::Caption), "muted");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch();

    connect(artists, &QPushButton::clicked, this, [this] { m_state.setPage(QStringLiteral("artists")); });
    connect(add, &QPushButton::clicked, this, [this] { m_state.setEditingDailyPlan(makeDailyDraft(m_app, m_manager)); });
    connect(runSelected, &QPushButton::clicked, this, [this] { m_app.startAllDailyPlans(); });
    connect(m_arrange, &QPushButton::clicked, this, [this] { m_app.arrangeSelectedNewBatches(m_manager); });

    // Plans and runs change a row each time: the rows whose plan and run stay are kept as drawn.
    for (auto signal : {&AppModel::dailyPlansChanged, &AppModel::dailyRunsChanged, &AppModel::loginEmailChanged})
        connect(&m_app, signal, this, [this] { refreshSoon(false); });
    connect(&m_manager, &FanqieUploadManager::accountsChanged, this, [this] { refreshSoon(); });
    // A changed record or job redraws only the row of its plan; rows that move or vanish take a full pass.
    const auto &records = m_app.recordStore();
    connect(&records, &StoreBase::rowChanged, this, [this](qsizetype row) {
        refreshPlanSoon(m_planOfRecord.value(m_app.recordStore().at(row).id));
    });
    for (auto signal : {&StoreBase::rowInserted, &StoreBase::rowRemoved})
        connect(&records, signal, this, [this] { refreshSoon(); });
    connect(&records, &StoreBase::reloaded, this, [this] { refreshSoon(); });
    const FanqieJobStore &jobs = m_manager.jobStore();
    connect(&jobs, &FanqieJobStore::rowChanged, this, [this](qsizetype row) {
        refreshPlanSoon(m_planOfRecord.value(m_manager.jobStore().at(row).recordID));
    });
    connect(&jobs, &FanqieJobStore::rowInserted, this, [this](qsizetype row) {
        const FanqieUploadJob &job = m_manager.jobStore().at(row);
        const QString plan = m_planOfRecord.value(job.recordID);
        if (!plan.isEmpty())
            m_jobsOfRecord[job.recordID].append(job.id);
        refreshPlanSoon(plan);
    });
    connect(&jobs, &FanqieJobStore::rowRemoved, this, [this] { refreshSoon(); });
    // The blocker names an expired sign-in of the account its jobs wait on.
    connect(&m_manager, &FanqieUploadManager::chromeLoginRequiredChanged, this, &DailyPage::refreshAccountSoon);
    connect(&jobs, &FanqieJobStore::reloaded, this, [this] { refreshSoon(); });
    for (auto signal : {&AppModel::dailyRunningChanged, &AppModel::creativeBusyChanged, &AppModel::isRunningChanged,
                        &AppModel::isAuthenticatedChanged})
        connect(&m_app, signal, this, &DailyPage::updateArrange);
    connect(&m_app, &AppModel::dailyMessageChanged, this, [this] { m_message->setText(m_app.dailyMessage()); });
    m_message->setText(m_app.dailyMessage());
    connect(&m_state, &PageState::editingDailyPlanChanged, this, &DailyPage::presentEditor);
    refresh();
    presentEditor();
}

void DailyPage::presentEditor()
{
    const OptionalDailyPlan &plan = m_state.editingDailyPlan();
    if (m_editor && (!plan || plan->id != m_editor->draft().id)) {
        m_editor->done(QDialog::Rejected); // its finish clears editingDailyPlan
        return;
    }
    if (!plan || m_editor)
        return;
    m_editor = new DailyPlanEditor(m_app, m_manager, *plan, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &QDialog::finished, this, [this, id = plan->id] {
        m_editor = nullptr;
        if (m_state.editingDailyPlan() && m_state.editingDailyPlan()->id == id)
            m_state.setEditingDailyPlan(std::nullopt);
        else
            presentEditor(); // another plan was handed in meanwhile
    });
    presentSheet(m_editor);
}

QList<DailyPlanRow *> DailyPage::rows() const
{
    QList<DailyPlanRow *> out;
    for (const QString &id : m_order)
        out.append(m_rows.value(id));
    return out;
}

void DailyPage::refreshSoon(bool force)
{
    m_fullPending = true;
    m_forcePending = m_forcePending || force;
    schedule();
}

void DailyPage::refreshPlanSoon(const QString &planID)
{
    if (planID.isEmpty())
        return;
    m_dirtyPlans.insert(planID);
    schedule();
}

void DailyPage::refreshAccountSoon(const QString &accountID)
{
    for (const DailyMusicPlan &plan : m_app.dailyPlans())
        if (plan.accountID == accountID && m_rows.contains(plan.id))
            refreshPlanSoon(plan.id);
    for (auto it = m_jobsOfRecord.cbegin(); it != m_jobsOfRecord.cend(); ++it)
        for (const QString &jobID : it.value())
            if (const FanqieUploadJob *job = m_manager.jobStore().find(jobID); job && job->accountID == accountID)
                refreshPlanSoon(m_planOfRecord.value(it.key()));
}

void DailyPage::schedule()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        const QSet<QString> dirty = std::exchange(m_dirtyPlans, {});
        if (std::exchange(m_fullPending, false))
            refresh(std::exchange(m_forcePending, false), dirty);
        else
            refreshRows(dirty);
    });
}

void DailyPage::refresh(bool force, const QSet<QString> &dirty)
{
    QList<DailyMusicPlan> listed;
    for (const DailyMusicPlan &plan : m_app.dailyPlans())
        if (plan.halvoraEmail == m_app.loginEmail())
            listed.append(plan);

    QStringList order;
    for (const DailyMusicPlan &plan : std::as_const(listed))
        if (!order.contains(plan.id))
            order.append(plan.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!order.contains(it.key())) {
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // The latest run of each plan, found in one pass over the runs; then, in one pass over the jobs,
    // the jobs of those runs' records.
    QHash<QString, const DailyMusicRun *> latest;
    for (const DailyMusicRun &run : m_app.dailyRuns())
        latest.insert(run.planID, &run);
    m_planOfRecord.clear();
    m_jobsOfRecord.clear();
    for (const QString &id : std::as_const(order))
        if (const DailyMusicRun *run = latest.value(id))
            for (const QString &request : run->requestIDs)
                m_planOfRecord.insert(request, id);
    if (!m_planOfRecord.isEmpty())
        for (const FanqieUploadJob &job : m_manager.jobs())
            if (m_planOfRecord.contains(job.recordID))
                m_jobsOfRecord[job.recordID].append(job.id);

    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString &id = order[i];
        const DailyMusicPlan &plan = *std::find_if(listed.cbegin(), listed.cend(), [&](const DailyMusicPlan &p) { return p.id == id; });
        DailyPlanRow *row = m_rows.value(id);
        if (!row) {
            row = new DailyPlanRow(m_app, m_manager);
            m_rows.insert(id, row);
        }
        m_table->insertWidget(int(i) + 1, row); // after the empty-state label; moves an existing row
        setStyleFlag(row, "first", i == 0);         // the panel's outline is the first row's top edge
        const DailyMusicRun *run = latest.value(id);
        if (force || dirty.contains(id) || !row->shows(plan, run))
            drawRow(row, plan, run);
    }
    m_order = order;
    m_empty->setVisible(order.isEmpty());
    updateArrange();
}

void DailyPage::refreshRows(const QSet<QString> &planIDs)
{
    for (const QString &id : planIDs) {
        DailyPlanRow *row = m_rows.value(id);
        if (!row)
            continue;
        const auto &plans = m_app.dailyPlans();
        const auto plan = std::find_if(plans.cbegin(), plans.cend(), [&](const DailyMusicPlan &p) { return p.id == id; });
        if (plan == plans.cend())
            continue;
        const auto &runs = m_app.dailyRuns();
        const auto run = std::find_if(runs.crbegin(), runs.crend(), [&](const DailyMusicRun &r) { return r.planID == id; });
        drawRow(row, *plan, run == runs.crend() ? nullptr : &*run);
    }
}

void DailyPage::drawRow(DailyPlanRow *row, const DailyMusicPlan &plan, const DailyMusicRun *latest)
{
    std::optional<DailyMusicRun> run;
    std::optional<DailyRunProgress> progress;
    QString blocker;
    if (latest) {
        run = *latest;
        const auto lookup = [this](const QString &id) { return m_app.recordStore().find(id); };
        FanqieUploadJobList runJobs;
        GenerationRecordList runRecords;
        for (const QString &request : latest->requestIDs) {
            for (const QString &jobID : m_jobsOfRecord.value(request))
                if (const FanqieUploadJob *job = m_manager.jobStore().find(jobID))
                    runJobs.append(*job);
            if (const GenerationRecord *record = lookup(request))
                runRecords.append(*record);
        }
        progress = DailyRunProgress::of(plan, *latest, lookup, runJobs);
        // The blocker reads only the run's own records, so it is handed just those.
        if (!progress->complete)
            blocker = m_manager.artistRunBlocker(*latest, runRecords, plan.autoUpload);
    }
    QString label = QStringLiteral("账号不存在");
    for (const FanqieAccount &account : m_manager.accounts())
        if (account.id == plan.accountID) {
            label = account.label;
            break;
        }
    row->show(plan, run, progress, label, blocker);
}

void DailyPage::updateArrange()
{
    const bool selected = std::any_of(m_app.dailyPlans().cbegin(), m_app.dailyPlans().cend(), [this](const DailyMusicPlan &p) {
        return p.enabled && p.halvoraEmail == m_app.loginEmail();
    });
    m_arrange->setEnabled(selected && m_app.isAuthenticated() && !m_app.dailyRunning() && !m_app.creativeBusy()
                          && !m_app.isRunning());
}

DailyMusicPlan DailyPage::makeDailyDraft(const AppModel &app, const FanqieUploadManager &manager)
{
    const FanqieAccountList &accounts = manager.accounts();
    const FanqieAccount *account = nullptr;
    for (const FanqieAccount &a : accounts)
        if (a.id == manager.selectedAccountID()) {
            account = &a;
            break;
        }
    if (!account && !accounts.isEmpty())
        account = &accounts.first();
    const FanqieMusician *musician = nullptr;
    if (account && account->musicians && !account->musicians->isEmpty()) {
        for (const FanqieMusician &m : *account->musicians)
            if (m.id == account->musicianID) {
                musician = &m;
                break;
            }
        if (!musician)
            musician = &account->musicians->first();
    }
    const QList<Inspiration> &themes = app.selectedInspirationItems().isEmpty() ? app.inspirations() : app.selectedInspirationItems();

    DailyMusicPlan plan;
    plan.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    plan.accountID = account ? account->id : QString();
    plan.musicianID = musician ? musician->id : QString();
    plan.musicianName = musician ? musician->name : QString();
    for (const Inspiration &theme : themes)
        plan.references.append(ReferenceSong{theme.id, theme.title, theme.direction});
    plan.mode = QStringLiteral("original");
    plan.outputFolder = app.outputFolder();
    plan.halvoraEmail = app.loginEmail();
    plan.count = 20;
    plan.hour = 9;
    plan.minute = 0;
    plan.enabled = true;
    plan.autoUpload = true;
    plan.signingIdentity = account && account->signingIdentity ? *account->signingIdentity : QStringLiteral("personal");
    plan.signingCompany = account ? account->signingCompany : std::nullopt;
    plan.vocalGender = app.vocalGender();
    plan.mv = app.mv();
    plan.model = app.model();
    plan.negativeTags = app.negativeTags();
    return plan;
}

} // namespace hv
