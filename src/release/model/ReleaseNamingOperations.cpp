// The naming operations of the release settings page and the suffix of a new job.
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"

namespace hv {

// Collects the suffixes that the song's jobs already hold under this account and lets nextSuffix
// choose around them. It reads the stored account rather than the page's properties, so the
// account need not be the selected one. An unknown account ID gives no suffix.
std::optional<QString> FanqieUploadManager::suffixForNewVersion(const QString &recordID, const QString &accountID,
                                                                qint64 version) const
{
    const FanqieAccount *account = nullptr;
    for (const FanqieAccount &a : accounts())
        if (a.id == accountID) {
            account = &a;
            break;
        }
    if (!account)
        return std::nullopt;
    QSet<QString> used;
    // A job without a stored suffix counts as the empty one, so a song with a plain job and a
    // "回响版" job yields the set {"", "回响版"}.
    for (const FanqieUploadJob &j : jobs())
        if (j.recordID == recordID && j.accountID == accountID)
            used.insert(j.namingSuffix.value_or(QString()));
    return ReleaseNaming::nextSuffix(account->randomNaming.value_or(true), account->firstVersionSuffix.value_or(QString()),
                                     account->secondVersionSuffix.value_or(ReleaseNaming::placeholderSecondSuffix),
                                     version, used, account->suffixPool.value_or(ReleaseNaming::scriptSuffixes()));
}

void FanqieUploadManager::restoreFirstVersionNames()
{
    // jobsPending() also shows the loading text. Names changed before the stored jobs are in would
    // be lost, because finishJobsLoad replaces the list.
    if (jobsPending())
        return;
    if (isWorking())
        return;
    int restored = 0;
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const FanqieUploadJob &j = jobs().at(i);
        // The baseTitle test is what allows the dereference in the update below. Jobs that have an
        // official work ID keep their name.
        if (j.accountID != selectedAccountID() || j.version != 0 || j.officialWorkID
            || !ReleaseNaming::restorableStates().contains(j.state) || !j.baseTitle)
            continue;
        m_stores.jobs.updateAt(i, [](FanqieUploadJob &job) {
            job.title = *job.baseTitle;
            // This stores a present but empty suffix, which differs from an unset one: the
            // start-up repairs skip only the unset kind.
            job.namingSuffix = QString();
            job.state = QStringLiteral("待上传");
            job.detail = QStringLiteral("版本1恢复原歌名，等待正式预检");
        });
        ++restored;
    }
    // The count is announced only after persist() succeeds.
    if (persist())
        setMessage(QStringLiteral("已恢复 %1 个版本1原歌名；版本2需设置正式后缀").arg(restored));
}

// Renames the selected account's jobs that are still pending, song by song, and treats the
// suffixes of its other jobs as taken.
void FanqieUploadManager::applyPendingNaming()
{
    if (jobsPending())
        return;
    if (isWorking())
        return;
    // Random naming ignores the two custom suffixes, so they are checked only when it is off.
    if (!randomNaming() && !ReleaseNaming::pair(firstVersionSuffix(), secondVersionSuffix())) {
        setMessage(QStringLiteral("两个版本的自定义后缀必须不同"));
        return;
    }
    const auto pending = [this](const FanqieUploadJob &j) {
        return j.accountID == selectedAccountID() && ReleaseNaming::renamableStates().contains(j.state) && !j.officialWorkID;
    };
    // Pending jobs are left out here because their present suffixes are about to be replaced and
    // should not block the new ones.
    QHash<QString, QSet<QString>> usedBySong;
    for (const FanqieUploadJob &j : jobs())
        if (j.accountID == selectedAccountID() && !pending(j))
            usedBySong[j.recordID].insert(j.namingSuffix.value_or(QString()));

    const QStringList pool = suffixPool();
    const QString wantedSecond = ReleaseNaming::suffix(secondVersionSuffix());
    bool conflict = false;
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        if (!pending(jobs().at(i)))
            continue;
        QSet<QString> &used = usedBySong[jobs().at(i).recordID];
        if (!randomNaming()) {
            const QString wanted = jobs().at(i).version != 0 ? wantedSecond : QString();
            // The job keeps its old name on a conflict, and the loop goes on with the others, so
            // one clash does not stop the rest from being renamed and saved.
            if (used.contains(wanted)) {
                conflict = true;
                continue;
            }
        }
        m_stores.jobs.updateAt(i, [&](FanqieUploadJob &j) {
            if (randomNaming())
                j.applyRandomNaming(used, pool);
            else
                j.applyNaming(firstVersionSuffix(), secondVersionSuffix());
        });
        // Read back after the update, so that later rows of the same song see the new suffix. With
        // custom naming, once version 1 holds the wanted suffix, a pending version 2 that wants
        // the same one ends in the conflict branch.
        used.insert(jobs().at(i).namingSuffix.value_or(QString()));
    }
    if (!persist())
        return;
    setMessage(conflict ? QStringLiteral("自定义后缀与该歌曲已进入发行流程的版本重复，请换一个后缀")
                        : QStringLiteral("已更新尚未上传的版本名称；重试时保持名称不变"));
}

} // namespace hv
