/*
 * Keeps two sets of hidden ids in memory and mirrors each to its own settings key. The constructor
 * loads both; every later change goes through a property setter first and then to the settings,
 * because store() writes whatever the members hold at that moment.
 */
#include "ui/shell/HiddenRecords.h"
#include "base/Settings.h"

#include <algorithm>

namespace hv {

namespace {

StringSet readHidden(Settings &settings, const QString &key)
{
    const QStringList ids = settings.stringList(key).value_or(QStringList{});
    // Duplicate ids in the stored list collapse here.
    return StringSet(ids.begin(), ids.end());
}

// QSet has no defined order, so sorting makes equal sets produce equal stored lists.
QStringList sorted(const StringSet &ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

HiddenRecords::HiddenRecords(Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    m_deletedTaskIDs = readHidden(m_settings, hiddenTasksKey);
    m_deletedReleaseIDs = readHidden(m_settings, hiddenReleasesKey);
}

void HiddenRecords::hide(const StringSet &ids, bool release)
{
    if (release)
        setDeletedReleaseIDs(m_deletedReleaseIDs + ids);
    else
        setDeletedTaskIDs(m_deletedTaskIDs + ids);
    store(release);
}

void HiddenRecords::restoreTasks()
{
    setDeletedTaskIDs({});
    // The key is removed, and a missing key reads back as the empty set.
    m_settings.remove(hiddenTasksKey);
}

void HiddenRecords::restoreReleases(const StringSet &listedJobIDs)
{
    // With a, b and c hidden and b and d listed, a and c stay hidden; d has no effect.
    setDeletedReleaseIDs(m_deletedReleaseIDs - listedJobIDs);
    store(true);
}

void HiddenRecords::store(bool release)
{
    if (release)
        m_settings.setStringList(hiddenReleasesKey, sorted(m_deletedReleaseIDs));
    else
        m_settings.setStringList(hiddenTasksKey, sorted(m_deletedTaskIDs));
}

} // namespace hv
