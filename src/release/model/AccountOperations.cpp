// Adding, switching and deleting release accounts, and the musicians of the selected account.
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QRegularExpression>

namespace hv {

namespace {

const QString selectedAccountKey = QStringLiteral("fanqieSelectedAccountID");

// Full-width digits read as ASCII; any other numeral stays as it is and so never matches a site id.
QString foldDigits(const QString &text)
{
    // Shifts U+FF10 to U+FF19 down to '0' to '9': U+FF13 is 3 above the first, so it becomes '3'.
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    return out;
}

} // namespace

// Appends and saves the account before selecting it, because selectAccount() refuses an id that
// accounts() does not hold.
void FanqieUploadManager::addAccount()
{
    if (jobsPending())
        return;
    if (isWorking() || m_queue.autoProbeInFlight)
        return;
    const FanqieAccount account = FanqieAccount::make(accounts().size() + 1);
    FanqieAccountList list = accounts();
    list.append(account);
    setAccounts(list);
    persistAccounts();
    selectAccount(account.id);
}

// Swaps the per-account state in three steps: park what the outgoing account has, change the
// selected id, then restore what the incoming account parked or start it afresh.
void FanqieUploadManager::selectAccount(const QString &id)
{
    if (jobsPending())
        return;
    const bool known = std::any_of(accounts().begin(), accounts().end(), [&](const FanqieAccount &a) { return a.id == id; });
    if (!known || id == selectedAccountID() || isWorking() || m_queue.autoProbeInFlight)
        return;

    // Park the outgoing account's view and contract.
    const QString outgoing = selectedAccountID();
    // Parking comes before anything is overwritten: m_webView and the contract getters still
    // describe the outgoing account here.
    m_sessions.webViews.insert(outgoing, m_webView);
    m_sessions.contracts.insert(outgoing, {m_authorizationJobIDs, contractReady(), contractAuthorizationMode()});
    // The incoming account's parked view, or none: webView() then makes it for this account.
    m_webView = m_sessions.webViews.value(id);

    // The id changes before webView() is called below, since a missing view is made for
    // selectedAccountID().
    setSelectedAccountID(id);
    setChromeConnected(false);
    setChromeLoginStatus(QStringLiteral("尚未检查登录状态"));
    Settings settings;
    settings.setString(selectedAccountKey, id);
    settings.sync();

    Q_EMIT webViewChanged();
    // An account with no parked view has a new one by now, made through webView(), and a view with
    // no URL counts as an unloaded portal.
    setPortalLoaded(webView()->hasURL());
    setFocusedJobID(std::nullopt);

    const auto parked = m_sessions.contracts.constFind(id);
    if (parked != m_sessions.contracts.constEnd()) {
        m_authorizationJobIDs = parked->authorizationJobIDs;
        setContractReady(parked->ready);
        // Restoring the job ids first matters here: with no parked mode, the mode is derived from
        // them.
        if (parked->mode)
            setContractAuthorizationMode(parked->mode);
        else
            setContractAuthorizationMode(authorizationModeOf(m_authorizationJobIDs));
    } else {
        refreshAuthorizationState();
        setContractReady(false);
    }

    setBatchProgress(QString());
    loadProfile();
    setMessage(QStringLiteral("已切换账号。音乐人资料已载入，点击打开浏览器可继续登录或采集。"));
}

// Checks everything that can refuse the deletion first, so a refusal changes no job and no
// account. After that it cancels the account's unreleased jobs, removes it from the list, moves
// the selection and drops its browser state.
bool FanqieUploadManager::deleteAccount(const QString &id)
{
    if (jobsPending())
        return false;
    const bool known = std::any_of(accounts().begin(), accounts().end(), [&](const FanqieAccount &a) { return a.id == id; });
    if (isWorking() || m_queue.autoProbeInFlight || !known)
        return false;
    // Just an unreleased, unpaused job in one of these two states blocks the deletion; a paused
    // unreleased one does not and is cancelled by the next loop.
    for (const FanqieUploadJob &j : jobs())
        if (j.accountID == id && j.releaseMark != FanqieUploadJob::releasedMark && !j.isPaused()
            && (j.state == QStringLiteral("等待授权") || j.state == QStringLiteral("处理中"))) {
            setMessage(QStringLiteral("该账号还有上传或待签署批次，请先完成或取消后删除。"));
            return false;
        }

    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const FanqieUploadJob &j = jobs().at(i);
        if (j.accountID != id || j.isReleased())
            continue;
        m_stores.jobs.updateAt(i, [](FanqieUploadJob &job) {
            job.state = FanqieUploadJob::cancelledState;
            job.automaticUploadPaused = true;
            job.detail = QStringLiteral("发行账号已从本地删除，已停止自动发行");
        });
    }

    FanqieAccountList list = accounts();
    list.removeIf([&](const FanqieAccount &a) { return a.id == id; });
    // The list is never left empty: deleting the last account puts a new one numbered 1 in its
    // place, so first() below has an element.
    if (list.isEmpty())
        list.append(FanqieAccount::make(1));
    setAccounts(list);
    // The shortened list is already set, so the id passed is a known one. selectAccount() parks
    // the outgoing view and contract under the deleted id, which is why both are removed only
    // afterwards.
    if (selectedAccountID() == id)
        selectAccount(list.first().id);

    if (const std::shared_ptr<ChromeSession> session = m_sessions.chrome.take(id))
        session->disconnect();
    m_sessions.webViews.remove(id);
    m_sessions.contracts.remove(id);

    persistAccounts();
    if (persist())
        setMessage(QStringLiteral("账号已从本地列表删除；成品、发行记录和 Chrome 登录资料保留。"));
    return true;
}

// Adds a musician by hand, or replaces the entry that has the same id, so adding an id twice
// updates its name and makes no second entry.
bool FanqieUploadManager::addKnownMusician(const QString &accountID, const QString &name, const QString &id)
{
    const QString trimmedName = name.trimmed();
    // Folding comes before the id test and the lookup, so an id typed in full-width digits finds
    // the entry stored with ASCII digits.
    const QString trimmedID = foldDigits(id.trimmed());
    FanqieAccountList list = accounts();
    const auto account = std::find_if(list.begin(), list.end(), [&](const FanqieAccount &a) { return a.id == accountID; });
    if (isWorking() || trimmedName.isEmpty() || !isSiteArtistID(trimmedID) || account == list.end()) {
        setMessage(QStringLiteral("请选择账号并填写音乐人名称及官网艺人ID。"));
        return false;
    }
    QList<FanqieMusician> musicians = account->musicians.value_or(QList<FanqieMusician>{});
    const FanqieMusician musician{trimmedID, trimmedName, std::nullopt, std::nullopt};
    const auto same = std::find_if(musicians.begin(), musicians.end(), [&](const FanqieMusician &m) { return m.id == trimmedID; });
    if (same != musicians.end())
        *same = musician;
    else
        musicians.append(musician);
    account->musicians = musicians;
    setAccounts(list);
    if (accountID == selectedAccountID())
        setMusicianCandidates(musicians);
    persistAccounts();
    setMessage(QStringLiteral("音乐人资料已添加；请确保该艺人属于所选番茄账号。"));
    return true;
}

void FanqieUploadManager::deleteCollectedMusician(const QString &id)
{
    FanqieAccountList list = accounts();
    const auto account = std::find_if(list.begin(), list.end(), [&](const FanqieAccount &a) { return a.id == selectedAccountID(); });
    const auto removed = std::find_if(musicianCandidates().begin(), musicianCandidates().end(),
                                      [&](const FanqieMusician &m) { return m.id == id; });
    if (isWorking() || account == list.end() || removed == musicianCandidates().end())
        return;
    // Copied now because removed points into the candidate list, which is replaced below while the
    // message still needs the name.
    const QString removedName = removed->name;
    QList<FanqieMusician> remaining = musicianCandidates();
    remaining.removeIf([&](const FanqieMusician &m) { return m.id == id; });
    setMusicianCandidates(remaining);
    account->musicians = remaining;
    if (selectedMusicianID() == id) {
        account->musicianID.clear();
        account->musicianName.clear();
    }
    setAccounts(list);
    if (selectedMusicianID() == id) {
        m_switchingAccount = true;
        setSelectedMusicianID(QString());
        setArtist(QString());
        m_switchingAccount = false;
    }
    persistAccounts();
    setMessage(QStringLiteral("已从本地列表删除“%1”；可重新采集恢复，官网资料和已有发行记录不受影响。").arg(removedName));
}

void FanqieUploadManager::selectMusician(const QString &id)
{
    if (isWorking() || id.isEmpty())
        return;
    const auto musician = std::find_if(musicianCandidates().begin(), musicianCandidates().end(),
                                       [&](const FanqieMusician &m) { return m.id == id; });
    const auto account = std::find_if(accounts().begin(), accounts().end(),
                                      [&](const FanqieAccount &a) { return a.id == selectedAccountID(); });
    if (musician == musicianCandidates().end() || account == accounts().end())
        return;
    const FanqieMusician chosen = *musician;
    std::optional<FanqieMusicProfile> profile;
    // The id is tried before the name, so a profile stored under the id wins when the map has
    // both.
    if (account->musicianProfiles) {
        if (account->musicianProfiles->contains(chosen.id))
            profile = account->musicianProfiles->value(chosen.id);
        else if (account->musicianProfiles->contains(chosen.name))
            profile = account->musicianProfiles->value(chosen.name);
    }
    // With no stored profile the credits and cover path become empty and the cover size 1440, so
    // nothing of the previously selected musician stays.
    const FanqieMusicProfile p = profile.value_or(FanqieMusicProfile{});
    // The flag stays up while the fields change together; the profile is saved once, after it is
    // lowered.
    m_switchingAccount = true;
    setSelectedMusicianID(chosen.id);
    setArtist(chosen.name);
    setLyricist(p.lyricist);
    setComposer(p.composer);
    setProducer(p.producer);
    setCoverPath(p.coverPath);
    setReleaseCoverSize(p.coverSize.value_or(1440));
    m_switchingAccount = false;
    saveCurrentProfile();
}

void FanqieUploadManager::useSelectedMusicianAsCredits()
{
    static const QRegularExpression numeric(QStringLiteral("^\\p{N}*$"));
    // Id and artist must belong to the same collected entry: once the artist text differs from
    // that entry's name, the credits are left alone.
    const bool collected = std::any_of(musicianCandidates().begin(), musicianCandidates().end(), [&](const FanqieMusician &m) {
        return m.id == selectedMusicianID() && m.name == artist();
    });
    if (!collected || !numeric.match(selectedMusicianID()).hasMatch()) {
        setMessage(QStringLiteral("请先从已采集的音乐人列表中选择对应 ID"));
        return;
    }
    const QString name = artist();
    setLyricist(name);
    setComposer(name);
    setProducer(name);
    setMessage(QStringLiteral("已按%1（ID %2）填写作词、作曲与制作人，请核对后上传。").arg(name, selectedMusicianID()));
}

} // namespace hv
