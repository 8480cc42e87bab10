// Release manager start-up over 20,000 jobs (four accounts, two versions a song, some needing each
// repair, receipts for some) beside a plain parse of the same jobs file; medians of five rounds.
#include "base/AppIdentity.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace hv;

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);

    FanqieAccountList accounts;
    for (int a = 0; a < 4; ++a)
        accounts << FanqieAccount::make(a + 1);
    Settings().setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts(accounts));

    FanqieUploadJobList jobs;
    QMap<QString, QString> receipts;
    const QStringList states{QStringLiteral("待上传"), QStringLiteral("预检通过"), QStringLiteral("已提交"),
                             QStringLiteral("等待授权"), QStringLiteral("审核中"), QStringLiteral("处理中")};
    for (int song = 0; song < 10000; ++song) {
        const QString account = accounts[song % 4].id;
        for (int version = 0; version < 2; ++version) {
            FanqieUploadJob j;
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
            j.state = states[(song + version) % states.size()];
            j.detail = QStringLiteral("等待上传");
            j.createdAt = QDateTime::currentDateTimeUtc();
            j.uploadBatchID = QStringLiteral("batch-%1").arg(song / 10);
            j.releaseProfile = FanqieMusicProfile{QStringLiteral("词"), QStringLiteral("曲"), QString(), QString(), 1440};
            // Repairs: unnamed jobs, placeholders, bracketed suffixes, missing lyrics.
            if (song % 50 == 0) {
                j.baseTitle.reset();
                j.namingSuffix.reset();
            } else if (song % 50 == 1 && version == 1) {
                j.title = j.baseTitle.value() + QStringLiteral("（后缀2）");
            } else if (song % 50 == 2 && version == 1) {
                j.namingSuffix = QStringLiteral("(DJ版)");
            } else if (song % 50 == 3) {
                j.lyrics.clear();
            }
            if (song % 100 == 5)
                receipts.insert(j.id, version == 0 ? QStringLiteral("pending") : QStringLiteral("confirmed"));
            jobs << j;
        }
    }
    const QByteArray data = encodeFanqieUploadJobs(jobs);
    const QString folder = home.path() + QStringLiteral("/data/") + identity::productFolder;
    QDir().mkpath(folder);
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QJsonObject receiptsObject;
    for (auto it = receipts.begin(); it != receipts.end(); ++it)
        receiptsObject.insert(it.key(), it.value());
    if (!write(folder + QStringLiteral("/release-receipts.json"), QJsonDocument(receiptsObject).toJson(QJsonDocument::Compact)))
        return 1;

    QList<qint64> parses, decodes, startUps;
    for (int round = 0; round < 5; ++round) {
        if (!write(FanqieUploadManager::jobsURL(), data))
            return 1;
        QElapsedTimer t;
        t.start();
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        parses << t.elapsed();
        if (!doc.isArray())
            return 1;
        t.restart();
        if (decodeFanqieUploadJobs(data).size() != jobs.size())
            return 1;
        decodes << t.elapsed();
        t.restart();
        FanqieUploadManager manager;
        startUps << t.elapsed();
        if (manager.jobs().size() != jobs.size())
            return 1;
    }
    std::sort(parses.begin(), parses.end());
    std::sort(decodes.begin(), decodes.end());
    std::sort(startUps.begin(), startUps.end());
    QTextStream(stdout) << jobs.size() << " jobs, " << data.size() / 1024 << " KiB: plain JSON parse median "
                        << parses[2] << " ms, job decode median " << decodes[2] << " ms, manager start-up median "
                        << startUps[2] << " ms (read, repairs, write)\n";
    return 0;
}
