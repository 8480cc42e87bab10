// The current account's editable settings and how they travel to and from the stored accounts.
#include "base/Clock.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"

namespace hv {

namespace {
// readAccounts() and startUp() spell out the same key, so all three places must change together.
const QString accountsKey = QStringLiteral("fanqieAccounts");
} // namespace

// Connects the page's properties to saving. startUp() calls it after the accounts are set and
// before loadProfile(), whose assignments are kept from saving by m_switchingAccount.
void FanqieUploadManager::observeSettings()
{
    const auto save = [this] { saveCurrentProfile(); };
    // The braced list needs one common pointer type, so a signal with different parameters has to
    // be connected separately.
    for (auto signal : {&FanqieUploadManager::accountLabelChanged, &FanqieUploadManager::artistChanged,
                        &FanqieUploadManager::selectedMusicianIDChanged, &FanqieUploadManager::lyricistChanged,
                        &FanqieUploadManager::composerChanged, &FanqieUploadManager::producerChanged,
                        &FanqieUploadManager::coverPathChanged, &FanqieUploadManager::releaseCoverSizeChanged,
                        &FanqieUploadManager::automaticQueueChanged, &FanqieUploadManager::randomNamingChanged,
                        &FanqieUploadManager::suffixPoolTextChanged, &FanqieUploadManager::firstVersionSuffixChanged,
                        &FanqieUploadManager::secondVersionSuffixChanged, &FanqieUploadManager::albumSongLimitChanged,
                        &FanqieUploadManager::isAIWorkChanged, &FanqieUploadManager::fastReleaseModeChanged,
                        &FanqieUploadManager::keepElectronicSignPageChanged,
                        &FanqieUploadManager::automaticSubmitChanged, &FanqieUploadManager::useAccountSelfChanged})
        connect(this, signal, this, save);

    // A changed contract setting makes a prepared contract preview stale.
    m_contractSettings = {authorizationMode(), signingIdentity()};
    // The last seen mode is remembered even during an account switch. Going from an "exclusive"
    // account to a "nonexclusive" one leaves the ready flag alone but records "nonexclusive", so a
    // later change by hand is compared with the loaded account's value.
    connect(this, &FanqieUploadManager::authorizationModeChanged, this, [this] {
        if (!m_switchingAccount && authorizationMode() != m_contractSettings.first)
            setContractReady(false);
        m_contractSettings.first = authorizationMode();
        saveCurrentProfile();
    });
    connect(this, &FanqieUploadManager::signingIdentityChanged, this, [this] {
        if (!m_switchingAccount && signingIdentity() != m_contractSettings.second)
            setContractReady(false);
        m_contractSettings.second = signingIdentity();
        saveCurrentProfile();
    });
    // No earlier company is remembered, so each signal outside an account switch drops the ready
    // flag without comparing.
    connect(this, &FanqieUploadManager::signingCompanyChanged, this, [this] {
        if (!m_switchingAccount)
            setContractReady(false);
        saveCurrentProfile();
    });
}

QStringList FanqieUploadManager::suffixPool() const
{
    return ReleaseNaming::parsePool(suffixPoolText());
}

// Copies the page's properties into the selected account's entry and stores the whole list. Does
// nothing when no entry has the selected ID.
void FanqieUploadManager::saveCurrentProfile()
{
    // loadProfile() sets the properties one after another. A save in the middle would write the
    // previous account's remaining values into the newly selected one.
    if (m_switchingAccount)
        return;
    FanqieAccountList list = accounts();
    const auto it = std::find_if(list.begin(), list.end(), [&](const FanqieAccount &a) { return a.id == selectedAccountID(); });
    if (it == list.end())
        return;
    FanqieAccount &a = *it;
    a.label = accountLabel();
    a.musicianName = artist();
    // The ID survives only if a candidate matches both ID and name. When the artist text no longer
    // fits the selected musician, the account keeps the name without an ID.
    a.musicianID.clear();
    for (const FanqieMusician &m : musicianCandidates())
        if (m.id == selectedMusicianID() && m.name == artist()) {
            a.musicianID = m.id;
            break;
        }
    a.lyricist = lyricist();
    a.composer = composer();
    a.producer = producer();
    a.coverPath = coverPath();
    if (!artist().isEmpty()) {
        if (!a.musicianProfiles)
            a.musicianProfiles.emplace();
        // Profiles are filed under the musician ID, or under the artist name when no candidate
        // matched. An empty artist files none, so there is no entry with an empty key.
        const QString key = a.musicianID.isEmpty() ? artist() : a.musicianID;
        a.musicianProfiles->insert(key, FanqieMusicProfile{lyricist(), composer(), producer(), coverPath(), releaseCoverSize()});
    }
    a.automaticSubmit = automaticSubmit();
    a.randomNaming = randomNaming();
    a.suffixPool = suffixPool();
    a.firstVersionSuffix = firstVersionSuffix();
    a.secondVersionSuffix = secondVersionSuffix();
    // The stored limit stays within 1 to 100: 0 becomes 1 and 250 becomes 100.
    a.albumSongLimit = std::clamp<qint64>(albumSongLimit(), 1, 100);
    a.isAIWork = isAIWork();
    a.fastReleaseMode = fastReleaseMode();
    a.keepElectronicSignPage = keepElectronicSignPage();
    a.useAccountSelf = useAccountSelf();
    a.authorizationMode = authorizationMode();
    a.signingIdentity = signingIdentity();
    a.signingCompany = signingCompany();
    // The start time doubles as the on/off flag that loadProfile() reads. It is set only when
    // absent, so later saves keep the moment the queue was switched on; switching off clears it,
    // and switching on again starts from a new time.
    if (automaticQueue() && !a.automaticQueueSince)
        a.automaticQueueSince = hv::clock().now();
    if (!automaticQueue())
        a.automaticQueueSince.reset();
    // The list must be set first, because persistAccounts() encodes accounts() and not this local
    // copy.
    setAccounts(list);
    persistAccounts();
}

// Fills the page's properties from the selected account, with defaults for values that were never
// stored. An unknown selection leaves the page unchanged.
void FanqieUploadManager::loadProfile()
{
    const FanqieAccount *found = nullptr;
    for (const FanqieAccount &a : accounts())
        if (a.id == selectedAccountID()) {
            found = &a;
            break;
        }
    if (!found)
        return;
    const FanqieAccount a = *found; // the assignments below must not read a list that changes
    // Holds back saveCurrentProfile() and the resets of the ready flag until every property
    // belongs to the new account.
    m_switchingAccount = true;
    qint64 coverSize = 1440;
    // The size comes from the musician's own profile; 1440 applies when there is no such profile
    // or it has no size.
    if (a.musicianProfiles && a.musicianProfiles->contains(a.musicianID))
        coverSize = a.musicianProfiles->value(a.musicianID).coverSize.value_or(1440);
    setAccountLabel(a.label);
    setArtist(a.musicianName);
    setSelectedMusicianID(a.musicianID);
    setLyricist(a.lyricist);
    setComposer(a.composer);
    setProducer(a.producer.value_or(QString()));
    setCoverPath(a.coverPath);
    setReleaseCoverSize(coverSize);
    setAutomaticQueue(a.automaticQueueSince.has_value());
    setAutomaticSubmit(a.automaticSubmit.value_or(false));
    setUseAccountSelf(a.useAccountSelf.value_or(false));
    setRandomNaming(a.randomNaming.value_or(true));
    setSuffixPoolText(a.suffixPool.value_or(ReleaseNaming::scriptSuffixes()).join(u'\n'));
    setFirstVersionSuffix(a.firstVersionSuffix.value_or(QString()));
    setSecondVersionSuffix(a.secondVersionSuffix.value_or(QStringLiteral("回响版")));
    setAlbumSongLimit(std::clamp<qint64>(a.albumSongLimit.value_or(10), 1, 100));
    setIsAIWork(a.isAIWork.value_or(false));
    setFastReleaseMode(a.fastReleaseMode.value_or(true));
    setKeepElectronicSignPage(a.keepElectronicSignPage.value_or(true));
    // Anything other than "nonexclusive", an unset mode included, loads as "exclusive".
    setAuthorizationMode(a.authorizationMode == QStringLiteral("nonexclusive") ? QStringLiteral("nonexclusive")
                                                                              : QStringLiteral("exclusive"));
    setSigningIdentity(a.signingIdentity.value_or(QStringLiteral("personal")));
    setSigningCompany(a.signingCompany.value_or(QString()));
    setPortalAccountName(a.portalName);
    // Until this line the candidates are still the previous account's. A save before it could fail
    // to find the new musician and clear the stored ID, so the switching flag is released only
    // afterwards.
    setMusicianCandidates(a.musicians.value_or(QList<FanqieMusician>{}));
    m_switchingAccount = false;
}

void FanqieUploadManager::persistAccounts()
{
    Settings settings;
    settings.setData(accountsKey, encodeFanqieAccounts(accounts()));
    settings.sync();
}

// An unset or unknown identity gets the personal label, in line with the "personal" default in
// loadProfile().
QString FanqieUploadManager::signingIdentityLabel(const std::optional<QString> &identity)
{
    if (identity == QStringLiteral("soleproprietor"))
        return QStringLiteral("个体工商户");
    if (identity == QStringLiteral("company"))
        return QStringLiteral("企业");
    return QStringLiteral("个人");
}

// refreshAuthorizationState() sets this mode from the waiting jobs, and only when they agree on
// one; any value but "nonexclusive" reads as "独家".
QString FanqieUploadManager::contractAuthorizationLabel() const
{
    return contractAuthorizationMode() == QStringLiteral("nonexclusive") ? QStringLiteral("非独家") : QStringLiteral("独家");
}

} // namespace hv
