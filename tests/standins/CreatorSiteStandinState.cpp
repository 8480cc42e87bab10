// The creator-site stand-in's state for the demo program, kept across its restarts.
#include "CreatorSiteStandin.h"

namespace hv::test {

// Loads, events, form rows and the scenario are left out and start empty after a restart. The
// counters are saved so that new IDs continue after the stored ones.
QJsonObject CreatorSiteStandin::savedState() const
{
    QJsonArray sessions;
    for (const QByteArray &session : m_sessions)
        sessions.append(QString::fromLatin1(session));
    return {{QStringLiteral("sessions"), sessions},
            {QStringLiteral("batches"), m_batches},
            {QStringLiteral("works"), m_works},
            {QStringLiteral("nextWork"), m_nextWork},
            {QStringLiteral("nextBatch"), m_nextBatch}};
}

void CreatorSiteStandin::restoreSavedState(const QJsonObject &state)
{
    // Stored sessions join those already present, whereas batches and works are replaced.
    for (const QJsonValue &session : state.value(QStringLiteral("sessions")).toArray())
        m_sessions.insert(session.toString().toLatin1());
    m_batches = state.value(QStringLiteral("batches")).toArray();
    m_works = state.value(QStringLiteral("works")).toArray();
    // toInteger() because the number exceeds 32 bits; a missing counter keeps its current value.
    m_nextWork = state.value(QStringLiteral("nextWork")).toInteger(m_nextWork);
    m_nextBatch = state.value(QStringLiteral("nextBatch")).toInt(m_nextBatch);
}

} // namespace hv::test
