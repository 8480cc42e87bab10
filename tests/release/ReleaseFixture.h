#pragma once

#include "FakeChromeSession.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QHash>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace hv::test {

// A web view that records what it was asked to show.
class CountingWebView final : public ReleaseWebView
{
public:
    explicit CountingWebView(QString accountID) : m_accountID(std::move(accountID)) {}
    QString accountID() const override { return m_accountID; }
    void loadHtml(const QString &html) override { pages << html; }
    bool hasURL() const override { return url; }
    QStringList pages;
    bool url = false;

private:
    QString m_accountID;
};

// An isolated home with the release side's stored files, and a manager made over them.
struct ReleaseFixture
{
    IsolatedHome home;
    QStringList viewsMade;
    // Folders the manager asked the desktop to show, and whether a file manager takes them.
    QStringList openedFolders;
    bool folderShown = true;

    QString folder() const { return home.dataHome() + QStringLiteral("/澜禾音乐"); }
    QString jobsFile() const { return folder() + QStringLiteral("/fanqie-upload-jobs.json"); }
    QString receiptsFile() const { return folder() + QStringLiteral("/release-receipts.json"); }

    void storeAccounts(const FanqieAccountList &accounts, const QString &selected = {})
    {
        Settings s;
        s.setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts(accounts));
        if (!selected.isEmpty())
            s.setString(QStringLiteral("fanqieSelectedAccountID"), selected);
    }
    void storeJobs(const FanqieUploadJobList &jobs) { writeFile(jobsFile(), encodeFanqieUploadJobs(jobs)); }
    std::optional<QByteArray> storedAccounts() const { return Settings().data(QStringLiteral("fanqieAccounts")); }

    QHash<QString, std::shared_ptr<FakeChromeSession>> sessions;
    // The session an account's Chrome will have (made on first use by the manager too).
    FakeChromeSession &session(const QString &accountID)
    {
        auto &s = sessions[accountID];
        if (!s)
            s = std::make_shared<FakeChromeSession>(accountID);
        return *s;
    }

    // How start() reads the stored jobs; with Background it returns once they are in.
    FanqieUploadManager::JobsLoad load = FanqieUploadManager::JobsLoad::Now;

    std::unique_ptr<FanqieUploadManager> start()
    {
        auto manager = startLoading();
        if (!QTest::qWaitFor([&] { return manager->jobsLoaded(); }, 20000))
            qFatal("the stored jobs never came in");
        return manager;
    }
    // The manager as its constructor leaves it: with Background, still reading the stored jobs
    // until the event loop runs.
    std::unique_ptr<FanqieUploadManager> startLoading()
    {
        FanqieUploadManager::Factories f;
        f.webView = [this](const QString &id) {
            viewsMade << id;
            return std::make_shared<CountingWebView>(id);
        };
        f.chromeSession = [this](const QString &id) {
            session(id);
            return sessions.value(id);
        };
        f.openFolder = [this](const QString &folder, const std::function<void(bool)> &done) {
            openedFolders << folder;
            done(folderShown);
        };
        return std::make_unique<FanqieUploadManager>(f, load);
    }
};

inline FanqieAccount account(const QString &id, const QString &label = QStringLiteral("番茄账号 1"))
{
    FanqieAccount a = FanqieAccount::make(1);
    a.id = id;
    a.label = label;
    return a;
}

inline FanqieUploadJob releaseJob(const QString &account, const QString &record, qint64 version,
                                  const QString &state = QStringLiteral("待上传"))
{
    FanqieUploadJob j;
    j.id = account + u'-' + record + u'-' + QString::number(version);
    j.accountID = account;
    j.recordID = record;
    j.version = version;
    j.title = QStringLiteral("晴天");
    j.baseTitle = QStringLiteral("晴天");
    j.namingSuffix = version == 0 ? QString() : QStringLiteral("DJ版");
    if (version != 0)
        j.title = QStringLiteral("晴天（DJ版）");
    j.audioPath = QStringLiteral("/nonexistent/") + record + QStringLiteral("/a.mp3");
    j.lyrics = QStringLiteral("歌词");
    j.state = state;
    j.detail = QStringLiteral("原说明");
    return j;
}

} // namespace hv::test
