#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace hv {

class ReleaseJobsModel;
struct FanqieUploadJob;

// What the release records page counts over the selected account's jobs, kept by the difference of
// each job that comes, goes or changes: the state counters, the jobs a batch would take and the
// unfinished drafts (hidden jobs counted, as they still take part in release work), and how many of
// the account's jobs are hidden and unhidden. Only a new account, a new hide list or a reload of the
// list counts again, at most once per event-loop turn.
class ReleaseJobTally : public QObject
{
    Q_OBJECT
public:
    explicit ReleaseJobTally(const ReleaseJobsModel &jobs, QObject *parent = nullptr);

    void setCriteria(const QString &accountID, const QSet<QString> &hidden);

    int jobs() const { return m_totals.jobs; }
    int unhidden() const { return m_totals.jobs - m_totals.hidden; }
    int hidden() const { return m_totals.hidden; }
    // Not released and in an uploadable state.
    int batchReady() const { return m_totals.ready; }
    // Waiting for authorization or in progress, neither released nor paused.
    int unresolvedDrafts() const { return m_totals.unresolved; }
    int inState(const QString &state) const { return m_totals.states.value(state); }

Q_SIGNALS:
    void changed();
    // One job joined (true) or left the account's unhidden jobs.
    void heldChanged(const QString &id, bool held);
    // Counted again as a whole: any job may have joined or left.
    void recounted();

private:
    struct Facts
    {
        QString id;
        QString state;
        bool account = false;
        bool hidden = false;
        bool ready = false;
        bool unresolved = false;
        bool held() const { return account && !hidden; }
        bool operator==(const Facts &) const = default;
    };
    struct Totals
    {
        int jobs = 0;
        int hidden = 0;
        int ready = 0;
        int unresolved = 0;
        QHash<QString, int> states;
    };
    Facts factsOf(int row) const;
    void add(const Facts &facts, int sign);
    void requestRecount();
    void recount();

    const ReleaseJobsModel &m_jobs;
    QString m_accountID;
    QSet<QString> m_hidden;
    QList<Facts> m_rows; // by the model's rows
    Totals m_totals;
    bool m_countedThisTurn = false;
    bool m_recountPending = false;
};

} // namespace hv
