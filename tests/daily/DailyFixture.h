#pragma once

#include "../creative/CreativeFixture.h"
#include "generation/RecordStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotimer.h>

namespace hv::test {

inline const QString email = QStringLiteral("demo@halvora.test");

// A daily plan of the signed-in account that passes validConfiguration.
inline DailyMusicPlan dailyPlan(const QString &id, const QString &musician = QStringLiteral("阿木"), qint64 count = 3)
{
    DailyMusicPlan p;
    p.id = id;
    p.name = musician + QStringLiteral(" · 原创");
    p.accountID = QStringLiteral("acc-1");
    p.musicianID = QStringLiteral("artist-") + id;
    p.musicianName = musician;
    p.mode = QStringLiteral("original");
    p.style = QStringLiteral("伤感情歌");
    p.outputFolder = QStringLiteral("/tmp/out");
    p.halvoraEmail = email;
    p.count = count;
    p.hour = 9;
    p.minute = 0;
    p.enabled = true;
    p.autoUpload = false;
    return p;
}

// The run body of the scheduler replaced by a script: it records what it was handed and ends when the
// test says so, leaving the run in the state the test names.
class ScriptedRunBody
{
public:
    QList<DailyRunStart> started;
    QList<bool> cancelledSeen;

    void install(AppModel &model)
    {
        m_model = &model;
        model.dailyRunBody = [this](DailyRunStart start) { return body(std::move(start)); };
    }
    // Ends the latest started run, leaving its run in state.
    void finish(const QString &state = DailyRunState::submitted)
    {
        m_endState = state;
        m_release = true;
    }
    bool running() const { return m_running; }

private:
    QCoro::Task<> body(DailyRunStart start)
    {
        started.append(start);
        m_running = true;
        m_release = false;
        QPointer<AppModel> model(m_model);
        // A run still waiting when its test ends is woken at the program's end, after the fixture
        // has gone (or was reset for the next test): it must not touch the fixture then.
        const std::weak_ptr<int> fixture = m_alive;
        while (!start.token.isCancelled()) {
            if (fixture.expired())
                co_return;
            if (m_release)
                break;
            QTimer timer;
            timer.start(5);
            co_await timer;
        }
        if (fixture.expired())
            co_return;
        m_running = false;
        cancelledSeen.append(start.token.isCancelled());
        if (!model || start.token.isCancelled())
            co_return;
        QList<DailyMusicRun> runs = model->dailyRuns();
        for (DailyMusicRun &r : runs)
            if (r.id == start.runID)
                r.state = m_endState;
        model->setDailyRuns(runs);
        model->saveDailyState();
    }

    std::shared_ptr<int> m_alive = std::make_shared<int>();
    AppModel *m_model = nullptr;
    bool m_release = false;
    bool m_running = false;
    QString m_endState;
};

// The daily state as stored in the settings file.
inline QList<DailyMusicRun> storedRuns() { return decodeDailyRuns(Settings().data(QStringLiteral("dailyMusicRuns")).value_or(QByteArray())).items; }
inline QList<DailyMusicPlan> storedPlans() { return decodeDailyPlans(Settings().data(QStringLiteral("dailyMusicPlans")).value_or(QByteArray())).items; }
inline QStringList storedQueue() { return Settings().stringList(QStringLiteral("queuedDailyPlanIDs")).value_or(QStringList{}); }
// The records file 生成记录.json as stored once the pending save is written.
inline QJsonArray storedRecords(AppModel &model)
{
    model.flushGenerationRecords();
    return QJsonDocument::fromJson(readFile(AppModel::recordsFileURL(false))).array();
}

inline DailyMusicRun runOf(const AppModel &model, const QString &runID)
{
    for (const DailyMusicRun &r : model.dailyRuns())
        if (r.id == runID)
            return r;
    return {};
}

inline QList<DailyMusicRun> runsOfPlan(const AppModel &model, const QString &planID)
{
    QList<DailyMusicRun> out;
    for (const DailyMusicRun &r : model.dailyRuns())
        if (r.planID == planID)
            out.append(r);
    return out;
}

// Moves the fixture clock to today's local time hh:mm (seconds 0).
inline void setLocalTime(TestClock &clock, int hour, int minute)
{
    const QDateTime now = clock.now().toLocalTime();
    clock.setNow(QDateTime(now.date(), QTime(hour, minute)));
}

} // namespace hv::test
