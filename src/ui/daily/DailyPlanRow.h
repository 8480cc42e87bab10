#pragma once

#include "daily/DailyTypes.h"
#include "ui/daily/DailyPlanEditor.h"
#include "ui/daily/DailyRunProgress.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace hv {

class AppModel;
class FanqieUploadManager;

// One row of the musician task table: who the plan releases for, its settings and schedule, the
// progress of its latest batch, and the per-plan actions. It stores nothing; every action goes
// through the model.
class DailyPlanRow : public QWidget
{
    Q_OBJECT
public:
    DailyPlanRow(AppModel &app, FanqieUploadManager &manager, QWidget *parent = nullptr);

    // Redraws only when the plan, its latest run or the batch's counters differ from the last drawing.
    void show(const DailyMusicPlan &plan, const std::optional<DailyMusicRun> &run,
              const std::optional<DailyRunProgress> &progress, const QString &accountLabel, const QString &blocker);
    const DailyMusicPlan &plan() const { return m_plan; }
    // Whether the row was last drawn for this plan and latest run (none: no run).
    bool shows(const DailyMusicPlan &plan, const DailyMusicRun *run) const
    {
        return m_drawn && plan == m_plan && (run ? m_run && *run == *m_run : !m_run);
    }
    // The row's editable copy: handed to its editor sheet and stored by the inline save.
    const DailyMusicPlan &draft() const { return m_draft; }
    int redraws() const { return m_redraws; }
    // The editor sheet of "修改详情" while it is open.
    DailyPlanEditor *editor() const { return m_editor; }

    // The inline save of the draft: refused, with a message, when its musician is not the account's.
    void save();

    // The reset confirmation; tests answer it.
    static inline std::function<bool(QWidget *)> confirmReset;

private:
    void redraw();
    void updateBusy();
    void openEditor();
    void continueRun();
    void skipBatch(const DailyMusicRun &run);
    void resetBatch();
    std::optional<DailyMusicPlan> storedPlan() const;

    AppModel &m_app;
    FanqieUploadManager &m_manager;
    DailyMusicPlan m_plan;
    DailyMusicPlan m_draft;
    QPointer<DailyPlanEditor> m_editor;
    std::optional<DailyMusicRun> m_run;
    std::optional<DailyRunProgress> m_progress;
    QString m_accountLabel;
    QString m_blocker;
    bool m_drawn = false;
    int m_redraws = 0;

    QCheckBox *m_enabled;
    QLabel *m_account;
    QLabel *m_musician;
    QLabel *m_identity;
    QLabel *m_speed;
    QLabel *m_subtitle;
    QLabel *m_prompt;
    QPushButton *m_details;
    QPushButton *m_delete;
    QLabel *m_status;
    QPushButton *m_runNow;
    QPushButton *m_continue;
    QWidget *m_runSection;
    QLabel *m_headline;
    QLabel *m_progressLine;
    QPushButton *m_newBatch;
    QLabel *m_blockerLine;
};

} // namespace hv
