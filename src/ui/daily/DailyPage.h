#pragma once

#include "daily/DailyTypes.h"
#include "ui/daily/DailyPlanEditor.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hv {

struct PageContext;
class AppModel;
class DailyPlanRow;
class FanqieUploadManager;
class PageState;

// The musician task table "daily": one row per daily plan of the signed-in account, and the
// page-wide actions (add a task, run the selected tasks, arrange new batches).
class DailyPage : public QWidget
{
    Q_OBJECT
public:
    explicit DailyPage(const PageContext &context, QWidget *parent = nullptr);

    // A new plan with the defaults of the selected release account, musician and themes.
    static DailyMusicPlan makeDailyDraft(const AppModel &app, const FanqieUploadManager &manager);

    // The rows by plan id, in table order.
    QList<DailyPlanRow *> rows() const;
    // The editor sheet of a new plan while editingDailyPlan holds one.
    DailyPlanEditor *editor() const { return m_editor; }

private:
    // A full pass over the plans, or the rows of single plans whose records or jobs changed.
    // Without force, rows whose plan and latest run are as drawn (and that are not dirty) are kept.
    void refreshSoon(bool force = true);
    void refreshPlanSoon(const QString &planID);
    // The rows of the plans of the account, or waiting on its jobs.
    void refreshAccountSoon(const QString &accountID);
    void schedule();
    void refresh(bool force = true, const QSet<QString> &dirty = {});
    void refreshRows(const QSet<QString> &planIDs);
    void drawRow(DailyPlanRow *row, const DailyMusicPlan &plan, const DailyMusicRun *latest);
    void updateArrange();
    void presentEditor();

    AppModel &m_app;
    FanqieUploadManager &m_manager;
    PageState &m_state;
    QVBoxLayout *m_table;
    QLabel *m_empty;
    QLabel *m_message;
    QPushButton *m_arrange;
    QMap<QString, DailyPlanRow *> m_rows;
    QStringList m_order;
    bool m_refreshQueued = false;
    bool m_fullPending = false;
    bool m_forcePending = false;
    QSet<QString> m_dirtyPlans;
    // For the latest runs shown: the plan of each record, and the ids of each record's jobs.
    QHash<QString, QString> m_planOfRecord;
    QHash<QString, QStringList> m_jobsOfRecord;
    QPointer<DailyPlanEditor> m_editor;
};

} // namespace hv
