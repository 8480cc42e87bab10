#pragma once

// A daily batch for the release queue's tests: a plan of the upload fixture's account and musician,
// a run of saved songs with two versions each, and the account known with its musician.

#include "../upload/UploadFixture.h"
#include "generation/RecordStatus.h"

#include <QtTest>

namespace hv::test {

inline const QString musicianName = QStringLiteral("阿木");

struct DailyBatch
{
    DailyMusicPlan plan;
    DailyMusicRun run;
    GenerationRecordList records;
};

inline DailyBatch dailyBatch(int songs = 2, const QString &prefix = QStringLiteral("rec-"))
{
    DailyBatch d;
    d.plan.id = QStringLiteral("plan-1");
    d.plan.accountID = UploadFixture::account;
    d.plan.musicianID = UploadFixture::musician;
    d.plan.autoUpload = true;
    d.run.id = QStringLiteral("run-1");
    d.run.planID = d.plan.id;
    for (int i = 1; i <= songs; ++i) {
        GenerationRecord r;
        r.id = prefix + QString::number(i);
        r.title = r.id;
        r.status = RecordStatus::succeeded;
        r.audioFiles = {QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")};
        d.run.requestIDs << r.id;
        d.records << r;
    }
    return d;
}

inline FanqieAccount knownAccount(const QString &id = UploadFixture::account)
{
    FanqieAccount a = FanqieAccount::make(1);
    a.id = id;
    a.label = QStringLiteral("主号");
    a.musicians = QList<FanqieMusician>{FanqieMusician{UploadFixture::musician, musicianName, {}, {}}};
    return a;
}

// The account and its musician are known, so they can be selected.
inline void knowAccount(UploadFixture &f)
{
    f.manager->setAccounts({knownAccount()});
    f.manager->setMusicianCandidates(*knownAccount().musicians);
    f.manager->setArtist(musicianName);
}

inline FanqieUploadJob songJob(UploadFixture &f, const QString &record, int version, const QString &state = QStringLiteral("待重试"))
{
    FanqieUploadJob j = f.job(record + u'-' + QString::number(version), record, record + u'v' + QString::number(version));
    j.version = version;
    j.state = state;
    j.materialSubmissionStarted = false;
    j.musicianName = musicianName;
    return j;
}

inline QCoro::Task<> readWorksList(FanqieUploadManager *m, FanqieUploadJobList jobs, bool *done, bool *result = nullptr)
{
    const bool ok = co_await m->recoverOfficialReceipts(jobs);
    if (result)
        *result = ok;
    *done = true;
}

// The account's Chrome shows the site's login page when the works list is read.
inline void requireLogin(UploadFixture &f)
{
    FanqieUploadJob bound = f.job(QStringLiteral("probe"), QStringLiteral("none"), QStringLiteral("x"));
    bound.officialWorkID = QStringLiteral("7300000000000");
    const auto previous = f.page;
    f.page = [](const QString &s) -> std::optional<QJsonValue> {
        return s == u"location.pathname" ? std::optional<QJsonValue>(QJsonValue(QStringLiteral("/passport/login"))) : std::nullopt;
    };
    bool done = false;
    readWorksList(f.manager.get(), {bound}, &done);
    QTRY_VERIFY(done);
    f.page = previous;
    QVERIFY(f.manager->chromeLoginRequiredAccounts().contains(f.manager->selectedAccountID()));
}

} // namespace hv::test
