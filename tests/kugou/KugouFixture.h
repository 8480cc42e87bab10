#pragma once

#include "KugouStandin.h"
#include "TestSupport.h"
#include "base/Keychain.h"
#include "base/Settings.h"
#include "kugou/KugouClient.h"
#include "kugou/KugouSessionStore.h"

#include <QtTest>

namespace hv::test {

// Made-up salts of the right length and alphabet; the real ones are never in the repository.
inline const QString testLoginSalt = QStringLiteral("TestLoginSalt0123456789abcdefXYZ");
inline const QString testRankSalt = QStringLiteral("TestRankSalt0123456789abcd");
inline const QString testWebHost = QStringLiteral("https://web.kugou.test");

// Points every Kugou host at the stand-in and sets the test salts.
inline void configureKugou(const StandinServer &standin)
{
    Settings s;
    s.setString(KugouConfig::loginSaltKey, testLoginSalt);
    s.setString(KugouConfig::rankSaltKey, testRankSalt);
    using H = KugouConfig::Host;
    for (H h : {H::Login, H::Gateway, H::Search, H::Lyrics})
        s.setString(KugouConfig::hostKey(h), standin.baseUrl().toString());
    s.setString(KugouConfig::hostKey(H::MobileWeb), testWebHost);
}

inline void forgetKugouSession()
{
    QVERIFY(await(keychain::remove(KugouSessionStore::service, KugouSessionStore::account)).value.value_or(false));
}

// Stores a session logged in with the stand-in's credentials; returns it.
inline KugouSession storeLogin(const KugouStandin &kugou, const QString &nickname = QStringLiteral("听歌的人"))
{
    KugouSession s;
    s.mid = KugouSession::machineID(s.guid);
    s.token = kugou.token;
    s.userID = kugou.userID;
    s.nickname = nickname;
    const auto saved = await(KugouSessionStore::save(s));
    if (saved.error)
        qWarning() << "could not store the test login:" << errorOf(saved.error);
    return s;
}

inline KugouSessionStore::ReadResult storedSession() { return *await(KugouSessionStore::read()).value; }

} // namespace hv::test
