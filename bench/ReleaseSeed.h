/*
 * Builds accounts, release jobs and receipts in memory from a song count, then offers the means to
 * put them on disk. storeAccountsAndReceipts takes the result of makeReleaseSeed and writes all
 * but the jobs, which callers encode themselves or hand straight to a manager. The jobs and
 * receipts paths come from FanqieUploadManager::jobsURL, so a benchmark's own home has to be in
 * the environment before anything is stored.
 */
#pragma once

// The release side of a long-used app, shared by the benchmarks: four accounts, songs of two versions
// each (10,000 songs: 20,000 jobs), some needing each start-up repair, receipts for some.
#include "base/AppIdentity.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace hv::bench {

struct ReleaseSeed
{
    FanqieAccountList accounts;
    FanqieUploadJobList jobs;
    QMap<QString, QString> receipts;
};

inline ReleaseSeed makeReleaseSeed(int songs = 10000)
{
    ReleaseSeed seed;
    for (int a = 0; a < 4; ++a)
        seed.accounts << FanqieAccount::make(a + 1);
    const QStringList states{QStringLiteral("待上传"), QStringLiteral("预检通过"), QStringLiteral("已提交"),
                             QStringLiteral("等待授权"), QStringLiteral("审核中"), QStringLiteral("处理中")};
    for (int song = 0; song < songs; ++song) {
        // Both versions of a song share one account, and songs go round the four: song 5 gets the
        // one at index 1.
        const QString account = seed.accounts[song % 4].id;
        for (int version = 0; version < 2; ++version) {
            FanqieUploadJob j;
            // The same id form as in makeRecords, so that a job finds its generation record by
            // song number.
            j.recordID = QStringLiteral("record-%1").arg(song);
            j.id = account + u'-' + j.recordID + u'-' + QString::number(version);
            j.accountID = account;
            j.version = version;
            j.title = QStringLiteral("夜色温柔第%1首").arg(song);
            j.baseTitle = j.title;
            j.namingSuffix = version == 0 ? QString() : QStringLiteral("DJ版");
            if (version == 1)
                j.title += QStringLiteral("（DJ版）");
            j.audioPath = QStringLiteral("/home/user/Downloads/澜禾音乐成品/夜色温柔第%1首/版本%2/a.mp3").arg(song).arg(version + 1);
            j.lyrics = QStringLiteral("[主歌]\n夜色温柔 晚风轻轻吹过\n我在街角 等一个你\n").repeated(4);
            // The two jobs of a song get neighbouring states: song 5 takes index 5, then wraps to
            // 0.
            j.state = states[(song + version) % states.size()];
            j.detail = QStringLiteral("等待上传");
            j.createdAt = QDateTime::currentDateTimeUtc();
            j.uploadBatchID = QStringLiteral("batch-%1").arg(song / 10);
            j.releaseProfile = FanqieMusicProfile{QStringLiteral("词"), QStringLiteral("曲"), QString(), QString(), 1440};
            // Repairs: unnamed jobs, placeholders, bracketed suffixes, missing lyrics.
            if (song % 50 == 0) {
                // The title was built above and stays, so version 1 still carries its suffix there
                // while both naming fields are unset.
                j.baseTitle.reset();
                j.namingSuffix.reset();
            } else if (song % 50 == 1 && version == 1) {
                // Only the title changes; namingSuffix keeps its value, so the two disagree.
                j.title = j.baseTitle.value() + QStringLiteral("（后缀2）");
            } else if (song % 50 == 2 && version == 1) {
                j.namingSuffix = QStringLiteral("(DJ版)");
            } else if (song % 50 == 3) {
                j.lyrics.clear();
            }
            // Songs 5, 105, 205 and so on, clear of remainders 0 to 3 above, so no job has both a
            // receipt and a seeded repair.
            if (song % 100 == 5)
                seed.receipts.insert(j.id, version == 0 ? QStringLiteral("pending") : QStringLiteral("confirmed"));
            seed.jobs << j;
        }
    }
    return seed;
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing doesn't create its folders, which a fresh home lacks.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    // A file that can't be opened and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stores the accounts in the settings and the receipts file in the data folder; the jobs file is
// written by the caller (once, or before every round).
inline bool storeAccountsAndReceipts(const ReleaseSeed &seed)
{
    Settings().setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts(seed.accounts));
    QJsonObject receipts;
    for (auto it = seed.receipts.begin(); it != seed.receipts.end(); ++it)
        receipts.insert(it.key(), it.value());
    const QString folder = QFileInfo(FanqieUploadManager::jobsURL()).absolutePath();
    // The result covers the receipts file only.
    return writeFileBytes(folder + QStringLiteral("/release-receipts.json"),
                          QJsonDocument(receipts).toJson(QJsonDocument::Compact));
}

} // namespace hv::bench
