/*
 * Draws one musician task as a table row and turns its buttons into calls on the model and the
 * upload manager. show() takes the newest data and decides whether redraw() is needed, while
 * updateBusy() alone decides which buttons can be pressed. Two copies of the plan are kept: m_plan
 * is the one last drawn, m_draft is the one handed to the editor sheet and stored by save().
 * Actions name the plan by its id, so the model works on what it has stored and not on what the
 * row shows.
 */
#include "ui/daily/DailyPlanRow.h"
#include "app/AppModel.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/daily/DailyPlanEditor.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

namespace {

// A missing identity and an unknown one both end at the personal label. Comparing an empty
// optional with a string is simply false, so no has_value() test is needed. save() stores the
// matching default.
QString identityLabel(const std::optional<QString> &identity)
{
    if (identity == u"company")
        return QStringLiteral("企业");
    if (identity == u"soleproprietor")
        return QStringLiteral("个体工商户");
    return QStringLiteral("个人");
}

// Only two modes are tested by name; whatever else the plan holds gets the last label.
QString modeLabel(const QString &mode)
{
    if (mode == u"original")
        return QStringLiteral("原创");
    if (mode == u"copywrite")
        return QStringLiteral("仿写");
    return QStringLiteral("超级仿写");
}

// The order of the tests is the precedence: a titles file hides a rank name, and a rank name hides
// a theme category. A plan with both a file and a category therefore names only the file.
QString topicSource(const DailyMusicPlan &plan)
{
    if (plan.titlesFile)
        return QStringLiteral("TXT 歌名文件");
    if (plan.sourceRankName)
        return *plan.sourceRankName;
    if (plan.themeCategory)
        return *plan.themeCategory;
    return QStringLiteral("全部原创主题");
}

// A sheet over the window, not a loop of its own inside the row's click: the page may make the row
// anew while the alert is open, and the answer then reaches no row.
void askReset(QWidget *window, QObject *row, std::function<void()> reset)
{
    // Made on the heap because the box outlives this function; it deletes itself once closed.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("结束当前批次跟踪？"),
                                QStringLiteral("历史记录、成品和提交凭据保留。重置后可安排新一批，不会把旧批次重新上传。"),
                                QMessageBox::NoButton, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = addDestructiveChoice(box, QStringLiteral("取消"), QStringLiteral("重置本批")).confirm;
    // The row is the context object, so Qt drops this connection when the row is destroyed and the
    // captured reset cannot run on a dead row.
    QObject::connect(box, &QMessageBox::buttonClicked, row, [confirm, reset](QAbstractButton *clicked) {
        if (clicked == confirm)
            reset();
    });
    presentSheet(box);
}

} // namespace

// Builds every widget once, mostly without text, and wires the actions. Texts, visibility and the
// busy state come with the first show(); until then m_drawn is false and updateBusy() does
// nothing.
DailyPlanRow::DailyPlanRow(AppModel &app, FanqieUploadManager &manager, QWidget *parent)
    : QWidget(parent), m_app(app), m_manager(manager)
{
    setAttribute(Qt::WA_StyledBackground); // the divider above the row
    setRole(this, "tableRow");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    const QFont strong = textFont(TextStyle::Body, QFont::DemiBold);
    const QFont small = textFont(TextStyle::Caption);
    auto *first = new QHBoxLayout;
    m_enabled = new QCheckBox;
    m_enabled->setAccessibleName(QStringLiteral("启用"));
    m_enabled->setFixedWidth(48);
    m_account = plainLabel({}, strong, "ink");
    m_musician = plainLabel({}, strong, "ink");
    m_identity = plainLabel({}, small, "muted");
    m_speed = plainLabel({}, small, "muted");
    for (QWidget *w : {static_cast<QWidget *>(m_enabled), static_cast<QWidget *>(m_account),
                       static_cast<QWidget *>(m_musician), static_cast<QWidget *>(m_identity),
                       static_cast<QWidget *>(m_speed)})
        first->addWidget(w);
    first->addStretch();
    column->addLayout(first);

    m_subtitle = plainLabel({}, small, "muted");
    m_prompt = plainLabel({}, small, "muted");
    m_prompt->setWordWrap(true);
    // Room for two lines and a little slack: with a line spacing of 17 the limit is 17 * 2 + 2 =
    // 36 pixels. A longer prompt is cut off, so one plan cannot stretch the table.
    m_prompt->setMaximumHeight(m_prompt->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_subtitle);
    column->addWidget(m_prompt);

    auto *edit = new QHBoxLayout;
    m_details = new QPushButton(QStringLiteral("修改详情"));
    m_delete = new QPushButton(QStringLiteral("删除"));
    setRole(m_delete, "destructive");
    edit->addWidget(m_details);
    edit->addWidget(m_delete);
    edit->addStretch();
    column->addLayout(edit);

    auto *statusLine = new QHBoxLayout;
    m_status = plainLabel({}, small, "muted");
    m_runNow = new QPushButton(QStringLiteral("立即执行"));
    m_continue = new QPushButton(QStringLiteral("继续执行"));
    statusLine->addWidget(m_status);
    statusLine->addWidget(m_runNow);
    statusLine->addWidget(m_continue);
    statusLine->addStretch();
    column->addLayout(statusLine);

    m_runSection = new QWidget;
    auto *run = new QVBoxLayout(m_runSection);
    run->setContentsMargins(0, 0, 0, 0);
    m_headline = plainLabel({}, textFont(TextStyle::Subheadline, QFont::DemiBold), "mint");
    m_headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progressLine = plainLabel({}, small, "muted");
    m_progressLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    run->addWidget(m_headline);
    run->addWidget(m_progressLine);
    auto *batchButtons = new QHBoxLayout;
    auto *skip = new QPushButton(QStringLiteral("跳过本批"));
    auto *reset = new QPushButton(QStringLiteral("重置本批"));
    m_newBatch = new QPushButton(QStringLiteral("安排新一批"));
    batchButtons->addWidget(skip);
    batchButtons->addWidget(reset);
    batchButtons->addWidget(m_newBatch);
    batchButtons->addStretch();
    run->addLayout(batchButtons);
    m_blockerLine = plainLabel({}, small, "muted");
    m_blockerLine->setObjectName(QStringLiteral("blocker"));
    m_blockerLine->setWordWrap(true);
    m_blockerLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    run->addWidget(m_blockerLine);
    column->addWidget(m_runSection);

    // clicked comes only from the user, unlike toggled, so the setChecked() calls here and in
    // redraw() do not come back into this handler.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        m_draft.enabled = on;
        const std::optional<DailyMusicPlan> stored = storedPlan();
        // The model's call takes no target value, so the stored state is compared first. If the
        // stored plan is already on and the box was just switched on, nothing is sent.
        if (stored && stored->enabled != on)
            m_app.toggleDailyPlan(m_plan.id);
        else if (!stored)
            m_enabled->setChecked(m_draft.enabled);
    });
    connect(m_details, &QPushButton::clicked, this, &DailyPlanRow::openEditor);
    connect(m_delete, &QPushButton::clicked, this, [this] { m_app.removeDailyPlan(m_plan.id); });
    // Both start the stored plan even when the inline save refused the draft.
    const auto start = [this] {
        // Saving comes first because the start call passes only the id and so cannot carry the
        // row's draft.
        save();
        m_app.startArtistPlan(m_plan.id);
    };
    connect(m_runNow, &QPushButton::clicked, this, start);
    connect(m_newBatch, &QPushButton::clicked, this, start);
    connect(m_continue, &QPushButton::clicked, this, &DailyPlanRow::continueRun);
    connect(skip, &QPushButton::clicked, this, [this] {
        if (m_run)
            skipBatch(*m_run);
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        // A set hook answers on the spot and no sheet is shown; otherwise the reset waits for the
        // sheet's destructive button.
        if (!confirmReset)
            askReset(window(), this, [this] { resetBatch(); });
        else if (confirmReset(window()))
            resetBatch();
    });
    // These signals touch only the enabled state of the buttons, so they skip the full redraw.
    for (auto signal : {&AppModel::dailyRunningChanged, &AppModel::creativeBusyChanged, &AppModel::isRunningChanged})
        connect(&m_app, signal, this, &DailyPlanRow::updateBusy);
    connect(&m_manager, &FanqieUploadManager::isWorkingChanged, this, &DailyPlanRow::updateBusy);
}

// Finds the plan by id in the model's current list and returns a copy, which stays valid when that
// list changes. None means that the model no longer holds the plan.
std::optional<DailyMusicPlan> DailyPlanRow::storedPlan() const
{
    for (const DailyMusicPlan &p : m_app.dailyPlans())
        if (p.id == m_plan.id)
            return p;
    return std::nullopt;
}

// Fills in the default identity, checks that the musician belongs to the account, derives the name
// and hands the draft to the model. A refusal leaves the stored plan as it was, and callers are
// not told: they go on with the stored plan.
void DailyPlanRow::save()
{
    if (!m_draft.signingIdentity)
        m_draft.signingIdentity = QStringLiteral("personal");
    QList<FanqieMusician> musicians;
    for (const FanqieAccount &account : m_manager.accounts())
        if (account.id == m_draft.accountID) {
            // An account without a musician list counts as having no musicians. An account id that
            // matches nothing leaves the list empty too, and both cases end in the refusal below.
            musicians = account.musicians.value_or(QList<FanqieMusician>{});
            break;
        }
    if (std::none_of(musicians.begin(), musicians.end(), [this](const FanqieMusician &m) { return m.id == m_draft.musicianID; })) {
        m_app.setDailyMessage(QStringLiteral("该艺人不属于所选账号，请重新选择。"));
        return;
    }
    // Derived again on every save, so the name follows the musician and task type now in the
    // draft.
    m_draft.name = DailyPlanEditor::planName(m_draft);
    m_app.saveDailyPlan(m_draft); // reports in dailyMessage
}

void DailyPlanRow::openEditor()
{
    // One sheet at a time. The pointer is a QPointer, so it turns null when the closed sheet
    // deletes itself and the next click can open a new one.
    if (m_editor)
        return;
    m_editor = new DailyPlanEditor(m_app, m_manager, m_draft, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // Runs for a saved and for a cancelled sheet alike, as finished is emitted for both. The row
    // is the context object, so a row destroyed earlier is not called.
    connect(m_editor, &QDialog::finished, this, [this] {
        // The draft is replaced whole by what is stored now; no draft reaction answers a
        // replacement, so the musician chosen in the sheet is not overwritten by the account's first.
        m_draft = storedPlan().value_or(m_plan);
        updateBusy();
    });
    presentSheet(m_editor);
    updateBusy();
}

// Saves the draft, has the model retry the plan, then passes the run on to the upload manager. The
// order matters: the manager is given the plans and records as they stand after the retry.
void DailyPlanRow::continueRun()
{
    if (!m_run)
        return;
    // A copy, because the calls below may lead to a show() that replaces m_run.
    const DailyMusicRun shown = *m_run;
    save();
    m_app.retryDailyPlan(m_plan.id);
    // The model's current entry for the same run wins, since the retry may have changed it. The
    // copy taken above serves only when the run is no longer listed.
    DailyMusicRun run = shown;
    for (const DailyMusicRun &r : m_app.dailyRuns())
        if (r.id == shown.id) {
            run = r;
            break;
        }
    m_manager.continueArtistRun(run, m_app.dailyPlans(), m_app.generationRecords(), m_app.outputFolder(), false);
}

// The batch has to be skipped on both sides: the manager takes the run itself, the model takes the
// plan's id.
void DailyPlanRow::skipBatch(const DailyMusicRun &run)
{
    m_manager.skipArtistBatch(run);
    m_app.skipArtistBatch(m_plan.id);
}

// Looks the batch up again when the user confirms, since the sheet may have been open for a while
// and m_run may be older than the model's list.
void DailyPlanRow::resetBatch()
{
    // Held by value: skipBatch() takes the run by reference and changes the model, and the element
    // must stay alive meanwhile.
    const auto runs = m_app.dailyRuns();
    // Searches from the end, so the run listed last for this plan is taken. With runs of plans A,
    // B, A, C and a row for A, index 2 is skipped and index 0 is left alone.
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        if (runs[i].planID == m_plan.id) {
            skipBatch(runs[i]);
            return;
        }
}

// A running daily batch locks all five buttons. Editing and deleting also wait for the upload
// manager, and a new batch also waits for the other generation work. It is called from signals at
// any time, hence the test for a first drawing.
void DailyPlanRow::updateBusy()
{
    if (!m_drawn)
        return;
    const bool running = m_app.dailyRunning();
    m_details->setEnabled(!running && !m_manager.isWorking());
    m_delete->setEnabled(!running && !m_manager.isWorking());
    m_runNow->setEnabled(!running);
    m_continue->setEnabled(!running);
    m_newBatch->setEnabled(!running && !m_app.creativeBusy() && !m_app.isRunning());
}

void DailyPlanRow::show(const DailyMusicPlan &plan, const std::optional<DailyMusicRun> &run,
                        const std::optional<DailyRunProgress> &progress, const QString &accountLabel,
                        const QString &blocker)
{
    // Compares the two rendered lines and not the counters, so a change that alters no text costs
    // no redraw. The old text is made with the old plan's autoUpload, so this has to run before
    // m_plan is replaced.
    const auto sameProgress = [&] {
        if (progress.has_value() != m_progress.has_value())
            return false;
        if (!progress)
            return true;
        return progress->headline() == m_progress->headline()
               && progress->progressLine(plan.autoUpload) == m_progress->progressLine(m_plan.autoUpload);
    };
    // A new song count replaces the draft whole, without reactions.
    if (!m_drawn || plan.count != m_plan.count)
        m_draft = plan;
    // m_drawn forces the first drawing, even if the arguments happen to equal the default members.
    if (m_drawn && plan == m_plan && run == m_run && accountLabel == m_accountLabel && blocker == m_blocker && sameProgress())
        return;
    m_blocker = blocker;
    m_plan = plan;
    m_run = run;
    m_progress = progress;
    m_accountLabel = accountLabel;
    redraw();
}

void DailyPlanRow::redraw()
{
    ++m_redraws;
    const DailyMusicPlan &p = m_plan;
    // The box follows the stored plan, not the drawn one; the draft stands in when the model no
    // longer lists the plan.
    m_enabled->setChecked(storedPlan().value_or(m_draft).enabled);
    m_account->setText(m_accountLabel);
    m_musician->setText(p.musicianName);
    m_identity->setText(identityLabel(p.signingIdentity));
    // A plan that does not set the release mode is shown as fast.
    m_speed->setText(p.fastReleaseMode.value_or(true) ? QStringLiteral("快速模式") : QStringLiteral("稳定模式"));
    m_subtitle->setText(modeLabel(p.mode) + QStringLiteral(" · ") + QString::number(p.count) + QStringLiteral(" 首 · ")
                        + topicSource(p));
    m_prompt->setText(p.customPrompt.value_or(QString()));
    m_prompt->setVisible(!m_prompt->text().isEmpty());
    QString status = p.enabled ? QStringLiteral("已启用") : QStringLiteral("已暂停新任务");
    status += u' ';
    // Both parts are padded to two digits, so hour 7 and minute 5 give 07:05. The casts match the
    // %d of the variadic call.
    status += p.scheduled.value_or(false) ? QStringLiteral("每日定时 ") + QString::asprintf("%02d:%02d", int(p.hour), int(p.minute))
                                          : QStringLiteral("手动任务");
    status += QStringLiteral(" · ") + (p.autoUpload ? QStringLiteral("自动上传") : QStringLiteral("仅生成保存"))
              + QStringLiteral(" · 每首 2 个版本");
    // Appends the latest run's day, state and submitted count against its request ids; 3 submitted
    // of 5 ends in 3/5.
    if (m_run)
        status += u' ' + m_run->day.left(10) + QStringLiteral(" · ") + m_run->state + QStringLiteral(" · ")
                  + QString::number(m_run->submitted) + u'/' + QString::number(m_run->requestIDs.size()) + QStringLiteral(" 首");
    m_status->setText(status);
    // Exactly one of the two buttons is visible: a plan without a run can be started, a plan with
    // one can be continued.
    m_runNow->setVisible(!m_run);
    m_continue->setVisible(m_run.has_value());
    m_runSection->setVisible(m_run.has_value());
    if (m_run && m_progress) {
        m_headline->setText(m_progress->headline());
        m_progressLine->setText(m_progress->progressLine(p.autoUpload));
        // A new batch is offered only after the current one is complete or skipped; until then the
        // user continues, skips or resets it.
        m_newBatch->setVisible(m_progress->complete || m_run->state == DailyRunState::skipped);
        m_blockerLine->setText(m_blocker);
        m_blockerLine->setVisible(!m_progress->complete);
    }
    // Has to be set before updateBusy(), which returns early for a row not yet drawn.
    m_drawn = true;
    updateBusy();
}

} // namespace hv
