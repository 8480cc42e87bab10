#include "ui/release/ReleaseJobTally.h"

#include "ui/release/ReleaseJobsModel.h"
#include "ui/release/ReleaseRecordRules.h"

#include <QTimer>

namespace hv {

ReleaseJobTally::ReleaseJobTally(const ReleaseJobsModel &jobs, QObject *parent) : QObject(parent), m_jobs(jobs)
{
    connect(&jobs, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (m_recountPending)
            return;
        for (int row = first; row <= last; ++row) {
            const Facts facts = factsOf(row);
            m_rows.insert(row, facts);
            add(facts, 1);
            if (facts.held())
                emit heldChanged(facts.id, true);
        }
        emit changed();
    });
    connect(&jobs, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (m_recountPending)
            return;
        for (int row = last; row >= first; --row) {
            const Facts facts = m_rows.takeAt(row);
            add(facts, -1);
            if (facts.held())
                emit heldChanged(facts.id, false);
        }
        emit changed();
    });
    connect(&jobs, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
        if (m_recountPending)
            return;
        // A job whose counted facts stay (its detail, its progress) changes no figure of the page.
        bool moved = false;
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const Facts facts = factsOf(row);
            Facts &kept = m_rows[row];
            if (facts == kept)
                continue;
            moved = true;
            add(kept, -1);
            add(facts, 1);
            const bool held = kept.held();
            kept = facts;
            if (held != facts.held())
                emit heldChanged(facts.id, facts.held());
        }
        if (moved)
            emit changed();
    });
    connect(&jobs, &QAbstractItemModel::modelReset, this, &ReleaseJobTally::requestRecount);
}

void ReleaseJobTally::setCriteria(const QString &accountID, const QSet<QString> &hidden)
{
    m_accountID = accountID;
    m_hidden = hidden;
    requestRecount();
}

ReleaseJobTally::Facts ReleaseJobTally::factsOf(int row) const
{
    const FanqieUploadJob &job = m_jobs.job(row);
    Facts facts;
    facts.id = job.id;
    facts.state = job.state;
    facts.account = job.accountID && *job.accountID == m_accountID;
    // The rest counts only for the account's jobs; a whole count asks it of every job.
    if (!facts.account)
        return facts;
    facts.hidden = !m_hidden.isEmpty() && m_hidden.contains(job.id);
    facts.ready = ReleaseRecords::batchReady(job);
    // A job a batch would take is in an uploadable state, never a draft.
    facts.unresolved = !facts.ready && job.isUnresolvedDraft();
    return facts;
}

void ReleaseJobTally::add(const Facts &facts, int sign)
{
    if (!facts.account)
        return;
    m_totals.jobs += sign;
    m_totals.hidden += facts.hidden ? sign : 0;
    m_totals.ready += facts.ready ? sign : 0;
    m_totals.unresolved += facts.unresolved ? sign : 0;
    int &n = m_totals.states[facts.state];
    n += sign;
    if (n == 0)
        m_totals.states.remove(facts.state);
}

void ReleaseJobTally::requestRecount()
{
    // The first whole count of a turn runs at once, so the page shows it as it draws; any further
    // one in the same turn waits for the next, and runs once for all of them.
    if (!m_countedThisTurn) {
        m_countedThisTurn = true;
        QTimer::singleShot(0, this, [this] {
            m_countedThisTurn = false;
            if (m_recountPending) {
                m_recountPending = false;
                recount();
            }
        });
        recount();
        return;
    }
    m_recountPending = true;
}

void ReleaseJobTally::recount()
{
    // Rows that came or changed while a count was pending are in this one.
    m_totals = {};
    m_rows.clear();
    const int rows = m_jobs.rowCount();
    m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        m_rows.append(factsOf(row));
        add(m_rows.constLast(), 1);
    }
    emit recounted();
    emit changed();
}

} // namespace hv
