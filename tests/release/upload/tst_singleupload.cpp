// One job released on its own over a scripted browser: the refusals (materials possibly on the site
// included), the staged result, the automatic submission of every staged job with only this one in
// the slot, the failure rules, the later submission of staged jobs and the Chrome button.

#include "UploadFixture.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::function<void()>)

using namespace hv;
using namespace hv::test;

namespace {

const QString refusal = QStringLiteral("请先核对当前上传草稿；已提交的歌曲不会再次上传");
const QString advanceCall = QStringLiteral("window.hvUploader.advanceFromFiles(expectedCount)");
using Change = std::function<void(FanqieUploadJob &)>;

} // namespace

class TestSingleUpload : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("draftElsewhere");
        QTest::addColumn<bool>("receipt");
        const Change keep = [](FanqieUploadJob &) {};
        QTest::newRow("released mark") << Change([](FanqieUploadJob &j) { j.releaseMark = QStringLiteral("已发行"); }) << false << false;
        QTest::newRow("under review") << Change([](FanqieUploadJob &j) { j.state = QStringLiteral("审核中"); }) << false << false;
        QTest::newRow("staged, not uploadable") << Change([](FanqieUploadJob &j) { j.state = QStringLiteral("待网页提交"); }) << false << false;
        QTest::newRow("another job waits for authorization") << keep << true << false;
        QTest::newRow("materials possibly submitted") << Change([](FanqieUploadJob &j) { j.materialSubmissionStarted = true; }) << false << false;
        QTest::newRow("a receipt") << keep << false << true;
    }

    void refusals()
    {
        QFETCH(Change, change);
        QFETCH(bool, draftElsewhere);
        QFETCH(bool, receipt);
        UploadFixture f;
        FanqieUploadJob job = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"));
        job.state = QStringLiteral("待上传");
        change(job);
        FanqieUploadJob other = f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("晚风"));
        other.state = draftElsewhere ? QStringLiteral("等待授权") : QStringLiteral("已取消");
        f.seed({job, other});
        if (receipt)
            f.manager->saveReceipts({{QStringLiteral("job-1"), QStringLiteral("pending")}});
        f.manager->upload(job);
        QCOMPARE(f.manager->message(), refusal);
        QVERIFY(!f.manager->isWorking());
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, job.state);
        f.clock.advancePastNextDeadline();
        QVERIFY(settle());
        QVERIFY(f.session->openedPages.isEmpty());
        QVERIFY(f.uploads.isEmpty());
    }

    void refusedWhileWorkingAndSilentWhenThePreflightFails()
    {
        UploadFixture f;
        FanqieUploadJob job = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"));
        job.audioPath = QStringLiteral("/nonexistent.mp3");
        f.seed({job});
        f.manager->setIsWorking(true);
        f.manager->upload(job);
        QCOMPARE(f.manager->message(), refusal);
        f.manager->setIsWorking(false);
        f.manager->setMessage(QStringLiteral("之前"));
        f.manager->upload(job);
        QCOMPARE(f.manager->message(), QStringLiteral("之前"));
        QVERIFY(!f.manager->isWorking());
        QCOMPARE(f.stored(QStringLiteral("job-1")).state, QStringLiteral("资料不全"));
    }

    void withoutAutomaticSubmissionTheSongWaitsStaged()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"))});
        QStringList details;
        f.onUpload = [&](const FanqieUploadJob &job, bool) { details << f.stored(job.id).detail; };
        f.manager->upload(f.stored(QStringLiteral("job-1")));
        QVERIFY(f.manager->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.uploads, (QList<QPair<QString, bool>>{{QStringLiteral("job-1"), false}}));
        QCOMPARE(details, QStringList{QStringLiteral("正在检查番茄上传表单")});
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->state, QStringLiteral("待网页提交"));
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->detail, QStringLiteral("番茄网页显示素材上传完成；请核对资料并完成提交与授权"));
        QCOMPARE(f.manager->message(), QStringLiteral("《夜空》版本 1 素材已上传到番茄网页"));
        QCOMPARE(f.session->count(advanceCall), 0);
        QVERIFY(!f.onDisk(QStringLiteral("job-1"))->uploadBatchID);
        QVERIFY(!f.manager->batchRunning());
    }

    void automaticSubmissionFlagsEveryStagedJobAndSlotsOnlyThisOne()
    {
        UploadFixture f;
        FanqieUploadJob a = f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("甲"));
        FanqieUploadJob b = f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("乙"));
        a.state = b.state = QStringLiteral("待网页提交");
        FanqieUploadJob c = f.job(QStringLiteral("job-c"), QStringLiteral("rec-3"), QStringLiteral("丙"));
        c.version = 1;
        f.seed({a, b, c});
        QList<std::optional<bool>> flagsAtPress;
        QString pressed;
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (!script.contains(advanceCall))
                return std::nullopt;
            for (const FanqieUploadJob &j : f.onDisk())
                flagsAtPress << j.materialSubmissionStarted;
            pressed = script;
            return QJsonValue(QStringLiteral("authorization"));
        };
        // Switched on while the materials go up: read after them.
        f.onUpload = [&](const FanqieUploadJob &, bool) { f.manager->setAutomaticSubmit(true); };
        f.manager->upload(c);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(flagsAtPress, (QList<std::optional<bool>>{true, true, true}));
        QVERIFY(pressed.endsWith(QStringLiteral("(...[3])")));
        QCOMPARE(f.onDisk(QStringLiteral("job-c"))->state, QStringLiteral("等待授权"));
        QCOMPARE(f.onDisk(QStringLiteral("job-a"))->state, QStringLiteral("待网页提交"));
        QCOMPARE(f.onDisk(QStringLiteral("job-b"))->state, QStringLiteral("待网页提交"));
        QCOMPARE(f.manager->authorizationJobIDs(), QStringList{QStringLiteral("job-c")});
        // This page shows no contract rows: the contract check fails, the job keeps its state.
        QVERIFY2(f.onDisk(QStringLiteral("job-c"))->detail.startsWith(QStringLiteral("上传结果不确定，请核对网页草稿后继续：")),
                 qPrintable(f.onDisk(QStringLiteral("job-c"))->detail));
        QVERIFY(f.manager->message().startsWith(QStringLiteral("上传表单处理失败：")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("where"); // "page", "materials" or "advance"
        QTest::addColumn<std::function<void()>>("thrower");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");

        const QString crop = QStringLiteral("封面裁剪异常；图片加载状态：[]");
        const QString lost = ChromeSessionFailure::interruptedText();
        QTest::newRow("cover crop") << "materials" << std::function<void()>([=] { throw FanqieUploadManager::UploadError(crop); })
                                    << "需在 Chrome 上传" << "Chrome 封面裁剪失败，请核对当前账号的官网草稿，不要重复提交。" << crop;
        QTest::newRow("browser gone") << "materials" << std::function<void()>([] { throw ChromeSessionFailure::interrupted(); })
                                      << "待重试" << "浏览器关闭或刷新中断了上传；可重新开始，本次将使用独立上传页" << lost;
        QTest::newRow("slot failed") << "materials" << std::function<void()>([] { throw FanqieUploadManager::UploadError(QStringLiteral("夜空.txt 在番茄网页上传失败")); })
                                     << "待核对" << "上传结果不确定，请核对网页草稿后继续：夜空.txt 在番茄网页上传失败" << "夜空.txt 在番茄网页上传失败";
        QTest::newRow("Next disabled") << "advance" << std::function<void()>() << "待网页提交"
                                       << "素材已上传；自动进入授权未确认：未确认进入番茄授权步骤：next-button-disabled"
                                       << "未确认进入番茄授权步骤：next-button-disabled";
    }

    void failures()
    {
        QFETCH(QString, where);
        QFETCH(std::function<void()>, thrower);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"))});
        f.manager->setAutomaticSubmit(where == u"advance");
        if (where == u"materials")
            f.onUpload = [&](const FanqieUploadJob &, bool) { thrower(); };
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(advanceCall))
                return QJsonValue(QStringLiteral("next-button-disabled"));
            return std::nullopt;
        };
        f.manager->upload(f.stored(QStringLiteral("job-1")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->state, state);
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->detail, detail);
        QCOMPARE(f.manager->message(), QStringLiteral("上传表单处理失败：") + text);
        if (where == u"advance")
            QCOMPARE(f.onDisk(QStringLiteral("job-1"))->materialSubmissionStarted, true); // no rollback here
    }

    void aLoginPageLeavesTheJobForChecking()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"))});
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            if (script == u"location.href")
                return QJsonValue(QStringLiteral("https://www.fanqie.test/passport/web/login"));
            return std::nullopt;
        };
        f.manager->upload(f.stored(QStringLiteral("job-1")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        const FanqieUploadJob j = *f.onDisk(QStringLiteral("job-1"));
        QCOMPARE(j.state, QStringLiteral("待核对"));
        const QString login = f.manager->message().mid(QStringLiteral("上传表单处理失败：").size());
        QVERIFY(!login.isEmpty());
        QCOMPARE(j.detail, QStringLiteral("上传结果不确定，请核对网页草稿后继续：") + login);
        QVERIFY(f.uploads.isEmpty());
    }

    void submitPrepared()
    {
        UploadFixture f;
        FanqieUploadJob a = f.job(QStringLiteral("job-a"), QStringLiteral("rec-1"), QStringLiteral("甲"));
        FanqieUploadJob b = f.job(QStringLiteral("job-b"), QStringLiteral("rec-2"), QStringLiteral("乙"));
        a.state = b.state = QStringLiteral("待网页提交");
        FanqieUploadJob elsewhere = a;
        elsewhere.id = QStringLiteral("job-x");
        elsewhere.accountID = QStringLiteral("another-account");
        FanqieUploadJob failed = f.job(QStringLiteral("job-c"), QStringLiteral("rec-3"), QStringLiteral("丙"));
        failed.state = QStringLiteral("需在 Chrome 上传");
        f.seed({a, b, elsewhere, failed});
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            return script.contains(advanceCall) ? std::optional<QJsonValue>(QJsonValue(QStringLiteral("next-button-disabled"))) : std::nullopt;
        };
        f.manager->setMessage(QStringLiteral("之前"));
        f.manager->submitPrepared(f.stored(QStringLiteral("job-x")));
        f.manager->submitPrepared(f.stored(QStringLiteral("job-c")));
        QCOMPARE(f.manager->message(), QStringLiteral("之前"));
        f.manager->submitPrepared(f.stored(QStringLiteral("job-a")));
        QCOMPARE(f.manager->message(), QStringLiteral("请先核对未完成的草稿，避免把失败歌曲一起提交"));
        QCOMPARE(f.session->count(advanceCall), 0);

        f.store().update(QStringLiteral("job-c"), [](FanqieUploadJob &j) { j.state = QStringLiteral("待上传"); });
        f.manager->submitPrepared(f.stored(QStringLiteral("job-a")));
        QVERIFY(f.manager->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 20000);
        QCOMPARE(f.session->count(advanceCall), 1);
        QVERIFY(f.session->scripts.filter(advanceCall).first().endsWith(QStringLiteral("(...[2])")));
        QVERIFY2(f.manager->message().startsWith(QStringLiteral("提交番茄素材失败：未确认进入番茄授权步骤：next-button-disabled")),
                 qPrintable(f.manager->message()));
    }

    void chromeButton()
    {
        UploadFixture f;
        f.manager->setIsWorking(true);
        f.manager->setMessage(QStringLiteral("之前"));
        f.manager->openUploadPageInChrome();
        f.clock.advancePastNextDeadline();
        QVERIFY(settle());
        QCOMPARE(f.session->shows, 0);
        QCOMPARE(f.manager->message(), QStringLiteral("之前"));
        f.manager->setIsWorking(false);

        f.session->showFailure = ChromeSessionFailure::ofMessage(QStringLiteral("找不到 Chromium"));
        f.manager->openUploadPageInChrome();
        QTRY_COMPARE(f.manager->message(), QStringLiteral("找不到 Chromium"));
        QVERIFY(!f.manager->chromeConnected());

        // A page that showed the login marks the account; the button clears the mark.
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            if (script == u"location.href")
                return QJsonValue(QStringLiteral("https://www.fanqie.test/passport/web/login"));
            return std::nullopt;
        };
        QVERIFY(await(f.manager->ensureUploadPage()).error);
        QVERIFY(f.manager->chromeLoginRequiredAccounts().contains(UploadFixture::account));
        f.page = nullptr;
        f.manager->setChromeConnected(false);
        f.session->showFailure.reset();
        f.manager->openUploadPageInChrome();
        QTRY_COMPARE(f.manager->message(), QStringLiteral("已连接当前账号专属 Chrome，正在检查已保存的登录状态。"));
        QCOMPARE(f.session->shows, 2);
        QVERIFY(f.manager->chromeConnected());
        QVERIFY(!f.manager->chromeLoginRequiredAccounts().contains(UploadFixture::account));
    }
};

QTEST_GUILESS_MAIN(TestSingleUpload)
#include "tst_singleupload.moc"
