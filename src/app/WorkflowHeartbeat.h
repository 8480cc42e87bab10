#pragma once

#include "base/CancelToken.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace hv {

class AppModel;
class FanqieUploadManager;
using StringSet = QSet<QString>;
using OptionalString = std::optional<QString>;

// The unattended work of the signed-in window: a tick every four seconds and the observers of the
// records, the output folder and the release manager's working flag. It runs only while its frame is
// on screen and the user is signed in; it follows the frame's show and hide events on its own.
class WorkflowHeartbeat : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period{4000};

    // The calls the heartbeat makes. The default forwards them to the model and the release
    // manager; tests put a recorder in their place.
    class Targets
    {
    public:
        virtual ~Targets() = default;
        virtual void refreshLyricTemplates(bool force) = 0;
        virtual void processDailyPlans(const OptionalString &forceID) = 0;
        virtual void reconcile(const GenerationRecordList &records, const QString &sourceFolder) = 0;
        virtual void reconcileDaily(const GenerationRecordList &records, const QList<DailyMusicPlan> &plans,
                                    const QString &sourceFolder) = 0;
        virtual void processDailyUploads(const StringSet &planIDs, const QList<DailyMusicPlan> &plans,
                                         const QList<DailyMusicRun> &runs, const GenerationRecordList &records) = 0;
        virtual void processAutomaticQueue(const StringSet &excludingRecordIDs) = 0;
        virtual void verifyLogin() = 0;
    };

    // The frame's release manager, made by the frame when first asked for.
    using ManagerSource = std::function<FanqieUploadManager *()>;

    // frame: the object whose show and hide events start and stop the heartbeat (may be null).
    WorkflowHeartbeat(AppModel &app, ManagerSource manager, QObject *frame = nullptr);
    WorkflowHeartbeat(AppModel &app, ManagerSource manager, std::unique_ptr<Targets> targets,
                      QObject *frame = nullptr);
    ~WorkflowHeartbeat() override;

    // The frame came on screen: observers attach (the records observer sees the current list at
    // once), the session is checked, and the first tick comes one period later. Nothing while signed out.
    void start();
    // The frame went away, or the user signed out: no tick and no observer runs after this.
    void stop();
    bool isRunning() const { return m_token.isValid() && !m_token.isCancelled(); }

    // One heartbeat, in its fixed order; each step reads the model anew. The release steps wait
    // until the release manager's stored jobs are in.
    void tick();
    // What the records observer does with a newly assigned list.
    void recordsAssigned(const GenerationRecordList &records);

    // Plans whose songs are released on their own: automatic upload on, and of the signed-in account.
    StringSet dailyUploadSet() const;

signals:
    // The output folder changed to another folder: the library is to be rescanned.
    void libraryRescanRequested();
    // The release manager started working while no musician collection runs.
    void releasePageRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> beat(CancelToken token);
    // The release manager is still reading its stored jobs: the release queue must not run on the
    // empty list (it would queue songs again, or find nothing to continue).
    bool releaseJobsPending() const;
    // The records of daily plans, kept by the records' row signals: a tick does not walk the list.
    void indexDailyRecords();
    void countDailyRecord(const QString &id, int by);


    AppModel &m_app;
    ManagerSource m_managerSource;
    QPointer<FanqieUploadManager> m_manager;
    std::unique_ptr<Targets> m_targets;
    CancelToken m_token;
    QList<QMetaObject::Connection> m_observers;
    QString m_observedOutputFolder;
    bool m_observedWorking = false;
    QList<bool> m_dailyRows; // per row: the record is a daily plan's
    QHash<QString, int> m_dailyRowCounts;
    StringSet m_dailyRecordIDs;
};

} // namespace hv
