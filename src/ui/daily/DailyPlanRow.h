#pragma once

#include "daily/DailyTypes.h"
#include "ui/daily/DailyRunProgress.h"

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
              const std::optional<DailyRunProgress> &progress, const QString &accountLabel);
    const DailyMusicPlan &plan() const { return m_plan; }
    int redraws() const { return m_redraws; }

    // The reset confirmation; tests answer it.
    static inline std::function<bool(QWidget *)> confirmReset;

private:
    void redraw();
    void resetBatch();

    AppModel &m_app;
    FanqieUploadManager &m_manager;
    DailyMusicPlan m_plan;
    std::optional<DailyMusicRun> m_run;
    std::optional<DailyRunProgress> m_progress;
    QString m_accountLabel;
    bool m_drawn = false;
    int m_redraws = 0;

    QCheckBox *m_enabled;
    QLabel *m_account;
    QLabel *m_musician;
    QLabel *m_identity;
    QLabel *m_speed;
    QLabel *m_subtitle;
    QLabel *m_prompt;
    QPushButton *m_delete;
    QLabel *m_status;
    QPushButton *m_runNow;
    QPushButton *m_continue;
    QWidget *m_runSection;
    QLabel *m_headline;
    QLabel *m_progressLine;
    QPushButton *m_newBatch;
};

} // namespace hv
