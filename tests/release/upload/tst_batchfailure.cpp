// A failing batch over a scripted browser and a fast clock: the song retry with its pauses, the
// marks and texts of the failure handling, restarts of a manual batch per job set, and the deferral
// of a scheduled batch (whole, split, kept for a receipt check).

#include "UploadFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Thrown as an UploadError by the first test, where it leads to song retries, and as a
// ChromeSessionFailure by the authorization test, where it does not lead to a restart.
const QString timeoutText = QStringLiteral("Chrome 操作超时，当前草稿需要核对后继续");
const QString interruptedDetail =
    QStringLiteral("浏览器关闭或刷新中断了本批，尚未进入合同提交；点击重试会打开独立上传页，其他新批次不受影响");

[[noreturn]] void fail(const QString &text) { throw FanqieUploadManager::UploadError(text); }

} // namespace

// Each test builds its own UploadFixture, so home, store and clock start anew and tests cannot
// affect one another. The usual course is to seed jobs, make the upload or the page script throw,
// start the batch and wait until the manager is idle. Job checks read the file through onDisk(),
// so they also prove that the failure handling was persisted.
class TestBatchFailure : public QObject
{
    Q_OBJECT

    static FanqieUploadManager::IDSet records(std::initializer_list<const char *> ids)
    {
        // These are record ids, not job ids: one record can stand for several jobs, as the
        // versions a0 and a1 of rec-1 do further down.
        QSet<QString> set;
        for (const char *id : ids)
            set.insert(QString::fromUtf8(id));
        return set;
    }

private slots:
    void aPassingWaitIsRetriedThenTheJobSetRestartsTwice()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
        QStringList progress;
        // Notes the text at each change, so the order of the steps can be checked and not just the
        // last one.
        QObject::connect(f.manager.get(), &FanqieUploadManager::batchProgressChanged, f.manager.get(),
                         [&] { progress << f.manager->batchProgress(); });
        QList<qint64> times;
        f.onUpload = [&](const FanqieUploadJob &, bool) {
            // Read from the test clock, so the pauses between attempts can be compared exactly
            // while the test itself does not sit through them.
            times << hv::clock().monotonicMs();
            fail(timeoutText);
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        // Three runs of three attempts each: the first two runs are restarted, the third is not.
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking() && f.uploads.size() == 9, 20000);
        // The key is the ids of the job set joined by a bar, and the value counts restarts, not
        // song attempts.
        QCOMPARE(f.manager->uploadRetryCounts().value(QStringLiteral("job-a|job-b")), 2);
        // The pause doubles from 2 s to 4 s, so a song that fails all three attempts uses up 6 s
        // of test time.
        QCOMPARE(times.at(1) - times.at(0), 2000);
        QCOMPARE(times.at(2) - times.at(1), 4000);
        // The pairs count different things: 正在上传 1/2 is the first of two songs, 正在重试 1/2 the first
        // of two retries of that one song.
        const QStringList firstRun = progress.mid(0, 4);
        QCOMPARE(firstRun, (QStringList{QStringLiteral("正在准备 0/2"), QStringLiteral("正在上传 1/2：夜空"),
                                        QStringLiteral("网络或上传等待超时，正在重试 1/2：夜空"),
                                        QStringLiteral("网络或上传等待超时，正在重试 2/2：夜空")}));
        QCOMPARE(progress.at(4), QStringLiteral("已上传 0/2 首，遇到问题"));
        QCOMPARE(f.manager->message(), QStringLiteral("批量上传停在当前歌曲：") + timeoutText);
        // Three runs but two closed pages: the last run has no successor and leaves its page open
        // for checking the draft.
        QCOMPARE(f.session->closedUploadPages, 2); // each restart closed its page
        const FanqieUploadJob a = *f.onDisk(QStringLiteral("job-a"));
        QCOMPARE(a.state, QStringLiteral("待核对"));
        QCOMPARE(a.detail, QStringLiteral("正在上传音频、歌词与封面失败；本批已暂停，请核对网页草稿后继续：") + timeoutText);
        QCOMPARE(a.automaticUploadPaused, true);
        // job-b was never reached, so it keeps its state, yet the pause covers the whole batch and
        // it is held back as well.
        QCOMPARE(f.onDisk(QStringLiteral("job-b"))->state, QStringLiteral("预检通过"));
        QCOMPARE(f.onDisk(QStringLiteral("job-b"))->automaticUploadPaused, true);
    }

    void anInterruptionIsNeverRetriedAndRestartsTheSetTwice()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风")),
                f.job(QStringLiteral("job-c"), QStringLiteral("rec-3"), QStringLiteral("星河"))});
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"job-b")
                throw ChromeSessionFailure::interrupted();
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        // Three runs with two uploads each, job-a passing and job-b interrupted, give 6; job-c is
        // not reached in any of them.
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking() && f.uploads.size() == 6, 20000);
        // Moves the clock on and lets the event loop settle before counting again, so a retry or
        // restart still pending would show up as a seventh upload.
        f.clock.advancePastNextDeadline();
        QVERIFY(settle());
        QCOMPARE(f.uploads.size(), 6); // a, b per run: b never again within a run
        QCOMPARE(f.manager->uploadRetryCounts().value(QStringLiteral("job-a|job-b|job-c")), 2);
        // The interruption takes the form with it, so the uploaded job-a, the failing job-b and
        // the untouched job-c all end in the same state.
        for (const QString &id : {QStringLiteral("job-a"), QStringLiteral("job-b"), QStringLiteral("job-c")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            QCOMPARE(j.state, QStringLiteral("待重试"));
            QCOMPARE(j.detail, interruptedDetail);
            QCOMPARE(j.automaticUploadPaused, true);
            QVERIFY(!j.releaseMark); // the song in the form is not marked failed
        }
        // The figure belongs to the last run, in which job-a was uploaded before job-b failed.
        QCOMPARE(f.manager->batchProgress(), QStringLiteral("已上传 1/3 首，遇到问题"));
    }

    void aLastingCropErrorLeavesTheSongForChrome()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
        const QString crop = QStringLiteral("封面裁剪异常；图片加载状态：[]");
        // job-a passes and only job-b fails, so the batch stops with one song already in the form.
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"job-b")
                fail(crop);
        };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.uploads.size(), 4); // a once, b three times; no restart
        QVERIFY(f.manager->uploadRetryCounts().isEmpty());
        const FanqieUploadJob b = *f.onDisk(QStringLiteral("job-b"));
        // Only the song with the cover error is set aside for work by hand; it has its own state
        // and a detail of its own.
        QCOMPARE(b.state, QStringLiteral("需在 Chrome 上传"));
        QCOMPARE(b.detail, QStringLiteral("封面确认失败：") + crop);
        const FanqieUploadJob a = *f.onDisk(QStringLiteral("job-a"));
        // job-a did upload, but its release step was not completed. It is therefore marked as
        // failed and carries the error text of job-b as the reason.
        QCOMPARE(a.state, QStringLiteral("待网页提交"));
        QCOMPARE(a.releaseMark, QStringLiteral("发行失败"));
        QCOMPARE(a.detail, QStringLiteral("发行步骤未完成，请核对官网草稿后继续：") + crop);
        QCOMPARE(f.manager->batchProgress(), QStringLiteral("已上传 1/2 首，遇到问题"));
    }

    void aLoginFailure_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("scheduled: the whole batch waits") << true;
        QTest::newRow("manual: nothing follows") << false;
    }

    void aLoginFailure()
    {
        QFETCH(bool, scheduled);
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
        // Reports a login address as the current page, which stops the batch before the first
        // upload. Other scripts return nullopt and so fall through to the fixture's default
        // answers.
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            if (script == u"location.href")
                return QJsonValue(QStringLiteral("https://www.fanqie.test/passport/web/login?next=%2F"));
            return std::nullopt;
        };
        // A set of record ids makes the batch a scheduled one, nullopt a manual one over the
        // seeded jobs.
        f.manager->startBatchUpload(scheduled ? records({"rec-1", "rec-2"}) : std::nullopt, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QVERIFY(f.uploads.isEmpty());
        QVERIFY(f.manager->chromeLoginRequiredAccounts().contains(UploadFixture::account));
        // Cuts off the fixed prefix to leave the reason. This has a meaning in the manual row
        // only, since the scheduled row ends with a different message.
        const QString login = f.manager->message().mid(QStringLiteral("批量上传停在当前歌曲：").size());
        QCOMPARE(f.session->closedUploadPages, 0); // the page stays open for the login
        for (const QString &id : {QStringLiteral("job-a"), QStringLiteral("job-b")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            QCOMPARE(j.automaticUploadPaused, true);
            if (scheduled) {
                QCOMPARE(j.state, QStringLiteral("待重试"));
                QVERIFY2(j.detail.startsWith(QStringLiteral("等待自动重试素材上传：")), qPrintable(j.detail));
                // Even a login failure counts as one automatic attempt, and a time for the next
                // one is stored with it.
                QCOMPARE(j.automaticRetryAttempts, 1);
                QVERIFY(j.automaticRetryAfter);
            } else {
                // In a manual batch the songs keep their state and get no retry time; the pause
                // alone holds them back.
                QCOMPARE(j.state, QStringLiteral("预检通过"));
                QVERIFY(!j.automaticRetryAfter);
            }
        }
        if (scheduled) {
            QCOMPARE(f.manager->message(), QStringLiteral("本批等待自动重试；其他批次继续排队"));
        } else {
            QVERIFY2(f.manager->message().startsWith(QStringLiteral("批量上传停在当前歌曲：")) && !login.isEmpty(),
                     qPrintable(f.manager->message()));
            QCOMPARE(f.manager->batchProgress(), QStringLiteral("已上传 0/2 首，遇到问题"));
            QVERIFY(f.manager->uploadRetryCounts().isEmpty());
        }
    }

    void aScheduledSongOutOfRetriesWaitsAlone_data()
    {
        QTest::addColumn<qint64>("attempts");
        // The value is the number of automatic attempts rec-2 has behind it. With 2 the coming one
        // is the third and the batch is split; with 1 it is the second and the batch stays
        // together.
        QTest::newRow("attempts 2: only the failing song waits") << qint64(2);
        QTest::newRow("attempts 1: the whole batch waits") << qint64(1);
    }

    void aScheduledSongOutOfRetriesWaitsAlone()
    {
        QFETCH(qint64, attempts);
        UploadFixture f;
        FanqieUploadJobList jobs;
        // Two records with two versions each. Only the first element names std::tuple, which
        // settles the type of the others.
        for (const auto &[id, record, version] : {std::tuple{"a0", "rec-1", 0}, {"a1", "rec-1", 1}, {"b0", "rec-2", 0}, {"b1", "rec-2", 1}}) {
            FanqieUploadJob j = f.job(QString::fromUtf8(id), QString::fromUtf8(record), QString::fromUtf8(id));
            j.version = version;
            // The QByteArray compares the text; comparing the bare char pointers would compare
            // addresses.
            if (QByteArray(record) == "rec-2")
                j.automaticRetryAttempts = attempts;
            jobs << j;
        }
        f.seed(jobs);
        const QString chooser = QStringLiteral("官网没有打开该歌曲的audio文件选择器");
        // Only b0 fails, at each of its three attempts, after which the deferral takes over.
        f.onUpload = [&](const FanqieUploadJob &job, bool) {
            if (job.id == u"b0")
                fail(chooser);
        };
        const QDateTime start = hv::clock().now();
        f.manager->startBatchUpload(records({"rec-1", "rec-2"}), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.manager->message(), QStringLiteral("本批等待自动重试；其他批次继续排队"));
        QCOMPARE(f.session->closedUploadPages, 1);
        const qint64 next = attempts + 1;
        // With 2 earlier attempts the next is 3 and the wait 120 s; with 1 it is 2 and the wait 60
        // s.
        const qint64 delay = next == 3 ? 120 : 60;
        // b1 did not fail itself, but as another version of the same record it waits together with
        // b0.
        for (const QString &id : {QStringLiteral("b0"), QStringLiteral("b1")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            QCOMPARE(j.state, QStringLiteral("待重试"));
            QCOMPARE(j.detail, QStringLiteral("等待自动重试素材上传：") + chooser);
            QCOMPARE(j.automaticRetryAttempts, next);
            // The wait starts at the final failure, not at the batch start: 2 s and 4 s of pauses
            // come first, so the sums are 126 s and 66 s.
            QCOMPARE(start.secsTo(*j.automaticRetryAfter), delay + 6); // the two song retries took 6 s
        }
        for (const QString &id : {QStringLiteral("a0"), QStringLiteral("a1")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            // After the split the rec-1 jobs are ready for upload again and keep no batch id,
            // retry time, failure mark or pause from the failed batch.
            if (attempts == 2) {
                QCOMPARE(j.state, QStringLiteral("待上传"));
                QVERIFY(!j.uploadBatchID && !j.automaticRetryAfter && !j.releaseMark);
                QCOMPARE(j.automaticUploadPaused, false);
            } else {
                QCOMPARE(j.state, QStringLiteral("待重试"));
                // These jobs were seeded without an attempt count and still end at 2, because a
                // batch that waits as a whole shares one count.
                QCOMPARE(j.automaticRetryAttempts, next);
            }
        }
    }

    void afterAuthorizationAScheduledBatchIsKeptForTheReceiptCheck()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            // The uploads pass and the failure comes at the step after the files. By then the
            // material submission has started, as checked below, so the site may already hold the
            // batch.
            if (script.contains(QStringLiteral("advanceFromFiles")))
                throw ChromeSessionFailure::ofMessage(timeoutText);
            return std::nullopt;
        };
        f.manager->startBatchUpload(records({"rec-1", "rec-2"}), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.manager->message(), QStringLiteral("已保留本批，等待核对官网回执；其他批次继续排队"));
        // The page stays open and no restart is counted, since the outcome on the site has to be
        // checked before anything is sent again.
        QCOMPARE(f.session->closedUploadPages, 0);
        QVERIFY(f.manager->uploadRetryCounts().isEmpty());
        for (const QString &id : {QStringLiteral("job-a"), QStringLiteral("job-b")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            QCOMPARE(j.state, QStringLiteral("待网页提交"));
            QCOMPARE(j.releaseMark, QStringLiteral("发行失败"));
            QCOMPARE(j.detail, QStringLiteral("等待核对官网回执，保留原批次：") + timeoutText);
            QCOMPARE(j.materialSubmissionStarted, true);
            QCOMPARE(j.automaticUploadPaused, true);
            // The attempt is still counted, although the batch is kept for the check instead of
            // being uploaded anew.
            QCOMPARE(j.automaticRetryAttempts, 1);
        }
    }

    void aCancelledScheduledBatchIsNeitherDeferredNorRestarted()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("夜空")),
                f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("晚风"))});
        f.onUpload = [&](const FanqieUploadJob &, bool) {
            // The cancel comes before the throw, so the failure handling already finds the batch
            // cancelled when the interruption reaches it.
            f.manager->batch()->cancel.cancel();
            throw ChromeSessionFailure::interrupted();
        };
        f.manager->startBatchUpload(records({"rec-1", "rec-2"}), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        // Without the cancel, the interruption would lead to a deferral; here the single upload
        // stays the only one.
        QCOMPARE(f.uploads.size(), 1);
        QCOMPARE(f.session->closedUploadPages, 0);
        QVERIFY(!f.manager->message().contains(QStringLiteral("本批等待自动重试")));
        for (const QString &id : {QStringLiteral("job-a"), QStringLiteral("job-b")}) {
            const FanqieUploadJob j = *f.onDisk(id);
            QCOMPARE(j.state, QStringLiteral("待重试"));
            // The state reads as waiting for a retry, but with no time set the songs are not
            // deferred to an automatic one.
            QVERIFY(!j.automaticRetryAfter);
        }
    }
};

// Sets up a QCoreApplication, which gives the waits their event loop without needing a display.
QTEST_GUILESS_MAIN(TestBatchFailure)
#include "tst_batchfailure.moc"
