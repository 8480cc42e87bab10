// The contract of a batch over a scripted authorization page: the preview with its work-ID binding,
// signing under receipts, the user actions and the resumption by work ID.

#include "UploadFixture.h"
#include "base/JsonWriter.h"
#include "release/model/ReleaseReceiptStore.h"

#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// The authorization page as the scripted browser shows it.
struct ContractPage
{
    // The default is the fixture's own upload page. Titles and work IDs count only when the
    // address belongs to the right site.
    QString href = UploadFixture::uploadPage;
    QJsonArray titles;
    // A default QJsonValue is null, which is also what sessionStorage returns for a key that was
    // not set.
    QJsonValue tag;
    QJsonArray rows;
    QString prepareAnswer = QStringLiteral("contract-preview");
    QString identity = QStringLiteral("personal");
    // The defaults describe a normal signing: the first query, before the click, finds no state,
    // and later ones see the contract being generated.
    QStringList states{QString(), QStringLiteral("contract-generating")}; // answers in turn; the last repeats
    QString confirmAnswer = QStringLiteral("signing");
    QString resumeAnswer = QStringLiteral("authorization");
    bool listShowsWork = true;
    // Keeps each signing script in full, so that tests can check the number of clicks as well as
    // their arguments.
    QStringList confirms;

    // Plays the page for one script. Short queries are compared whole, because their text could
    // also occur inside a longer script; long ones are recognised by a typical part. Scripts that
    // fit no case get std::nullopt.
    std::optional<QJsonValue> answer(const QString &script)
    {
        if (script == u"location.href")
            return QJsonValue(href);
        if (script.contains(QStringLiteral(".auth-right-item .song-name")))
            return QJsonValue(titles);
        if (script == u"sessionStorage.getItem('hvReleaseBatchID')")
            return tag;
        if (script.contains(QStringLiteral("matchAll")))
            return QJsonValue(rows);
        if (script.contains(QStringLiteral("window.hvUploader.prepareContract(")))
            return QJsonValue(prepareAnswer);
        if (script == u"sessionStorage.getItem('hvSigningIdentity')")
            return QJsonValue(identity);
        // Answers are used up until one is left. With the default list the first call gives an
        // empty string and all later calls "contract-generating". The list must hold at least one
        // entry, since first() needs one.
        if (script == u"window.hvUploader.contractSubmissionState()")
            return QJsonValue(states.size() > 1 ? states.takeFirst() : states.first());
        if (script.startsWith(QStringLiteral("window.hvUploader.confirmContract("))) {
            // Recorded whatever the answer will be, because a refused click is still a click.
            confirms.append(script);
            return QJsonValue(confirmAnswer);
        }
        if (script.contains(QStringLiteral("window.hvUploader.resumeContract(")))
            return QJsonValue(resumeAnswer);
        if (script.startsWith(QStringLiteral("(document.body?.innerText || '').includes(")))
            return QJsonValue(listShowsWork);
        return std::nullopt;
    }
};

// One song row in the shape that the page script returns. The ID is a string, as the jobs store
// it.
QJsonObject row(const QString &title, const QString &id) { return {{QStringLiteral("title"), title}, {QStringLiteral("id"), id}}; }

} // namespace

// Most tests change a Batch, call advance() and compare its error text, which is empty on success.
// The receipts and the recorded clicks then show whether signing was tried. Two rules run through
// the tests: work IDs are bound for the whole batch or not at all, and a batch that may have been
// signed is not clicked again.
class TestContract : public QObject
{
    Q_OBJECT

    // Three staged jobs of one batch, their page, and the manager brought to the authorization step.
    struct Batch
    {
        UploadFixture f;
        ContractPage page;
        QStringList ids{QStringLiteral("job-1"), QStringLiteral("job-2"), QStringLiteral("job-3")};
        FanqieUploadJobList jobs;

        // Only fills the lists; nothing is saved until advance() seeds the jobs. A test can
        // therefore still change jobs and page after the construction.
        Batch()
        {
            for (int i = 0; i < 3; ++i) {
                FanqieUploadJob j = f.job(ids[i], QStringLiteral("rec-%1").arg(i), QStringLiteral("歌%1").arg(i + 1));
                j.state = QStringLiteral("待网页提交");
                // Must equal the tag that the page reports below, or no work ID is bound.
                j.uploadBatchID = QStringLiteral("BATCH");
                jobs.append(j);
                page.titles.append(j.title);
                // Gives 730000000001 to 730000000003, in the order of the jobs: i = 1 is job-2 and
                // gets 730000000002.
                page.rows.append(row(j.title, QStringLiteral("73000000000%1").arg(i + 1)));
            }
            page.titles = QJsonArray{page.titles[2], page.titles[0], page.titles[1]}; // another order is fine
            page.tag = QStringLiteral("BATCH");
            // The callback captures this, so a Batch must stay where it was built and may not be
            // copied or moved. The press of Next succeeds here, which lets the tests concentrate
            // on the contract.
            f.page = [this](const QString &script) -> std::optional<QJsonValue> {
                if (script.contains(QStringLiteral("advanceFromFiles")))
                    return QJsonValue(QStringLiteral("authorization"));
                return page.answer(script);
            };
        }
        // The batch's step to authorization, which prepares the contract and signs it.
        QString advance()
        {
            f.seed(jobs);
            // One call covers the press, the preview and the signing. The limit of 60000 ms leaves
            // room for the polling in between.
            return errorOf(await(f.manager->advanceBatchToAuthorization(ids), 60000).error);
        }
    };

private slots:
    // The normal course from start to finish: one click, a confirmed receipt and a work ID on
    // disk, the page closed, and no job left waiting for authorization.
    void signsOnceAndBooksTheBatch()
    {
        Batch b;
        QCOMPARE(b.advance(), QString());
        for (const QString &id : b.ids) {
            QCOMPARE(b.f.stored(id).state, QStringLiteral("已提交"));
            QCOMPARE(b.f.stored(id).detail, QStringLiteral("发行完成：官网已确认签署并显示合同生成中；最终审核以官网为准"));
            QCOMPARE(b.f.manager->submissionReceipts().value(id), ReleaseReceiptStore::confirmed);
            QCOMPARE(b.f.onDisk(id)->authorizationMode, QStringLiteral("exclusive"));
        }
        QCOMPARE(b.f.onDisk(QStringLiteral("job-2"))->officialWorkID, QStringLiteral("730000000002"));
        // The arguments are identity, company and mode. The company is empty because the batch is
        // personal. The list comparison also proves that there was exactly one click.
        QCOMPARE(b.page.confirms, QStringList{QStringLiteral("window.hvUploader.confirmContract(\"personal\", \"\", \"exclusive\")")});
        QCOMPARE(b.f.session->closedUploadPages, 1);
        QCOMPARE(b.f.manager->batchProgress(), QStringLiteral("本批发行完成 · 官网合同已开始生成"));
        // The step to authorization has the last word in the status line.
        QCOMPARE(b.f.manager->message(), QStringLiteral("3 首发行完成 · 官网合同已开始生成"));
        QVERIFY(b.f.manager->authorizationJobIDs().isEmpty());
        QVERIFY(!b.f.manager->contractReady());
    }

    // Binding is optional, so a failed match must not stop the signing. The look-alike site is the
    // exception, because there the titles are ignored too.
    void workIDBinding_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("bound");
        QTest::newRow("all rows match") << "" << true;
        // With equal titles nothing tells which ID belongs to which job, so guessing could bind
        // the wrong work.
        QTest::newRow("two songs with one title") << "same-title" << false;
        QTest::newRow("a row without its single id") << "row-missing" << false;
        QTest::newRow("no page tag") << "no-tag" << false;
        QTest::newRow("another batch's tag") << "other-tag" << false;
        QTest::newRow("page on a look-alike site") << "other-site" << false;
        // A work belongs to one job within an account. The same ID under another account is no
        // conflict, as the next row shows.
        QTest::newRow("id on another job of the account") << "taken" << false;
        QTest::newRow("id on a job of another account") << "taken-elsewhere" << true;
    }

    void workIDBinding()
    {
        QFETCH(QString, variant);
        QFETCH(bool, bound);
        Batch b;
        if (variant == u"same-title") {
            // job-1 and job-2 now share a title while the page offers two IDs for it. Titles and
            // rows still agree in number, so only the ambiguity is left to prevent the binding.
            b.jobs[1].title = b.jobs[0].title;
            b.page.titles = QJsonArray{b.jobs[0].title, b.jobs[0].title, b.jobs[2].title};
            b.page.rows = QJsonArray{row(b.jobs[0].title, QStringLiteral("730000000001")), row(b.jobs[0].title, QStringLiteral("730000000002")),
                                     row(b.jobs[2].title, QStringLiteral("730000000003"))};
        } else if (variant == u"row-missing") {
            // Removes the row of job-2. The other two songs still match, yet they must stay
            // unbound as well.
            b.page.rows.removeAt(1);
        } else if (variant == u"no-tag") {
            b.page.tag = QJsonValue(QJsonValue::Null);
        } else if (variant == u"other-tag") {
            b.page.tag = QStringLiteral("OTHER");
        } else if (variant == u"other-site") {
            // Same path on another host: a check of the path alone would accept this page.
            b.page.href = QStringLiteral("https://www.other.test/creator/music/finished/ugc/uploadProduct");
        } else if (variant.startsWith(u"taken")) {
            // Seeded with the others but not part of ids, so it lies outside the batch. Its ID is
            // the one the page shows for job-2, and this single clash keeps all three jobs
            // unbound.
            FanqieUploadJob old = b.f.job(QStringLiteral("job-old"), QStringLiteral("rec-old"), QStringLiteral("旧歌"));
            old.state = QStringLiteral("已提交");
            old.officialWorkID = QStringLiteral("730000000002");
            if (variant == u"taken-elsewhere")
                old.accountID = QStringLiteral("another-account");
            b.jobs.append(old);
        }
        const QString error = b.advance();
        if (variant == u"other-site") {
            // Titles from another site never count as the batch's.
            QCOMPARE(error, QStringLiteral("官网合同歌曲与本批队列不一致，请核对作品编号"));
            QVERIFY(!b.f.onDisk(QStringLiteral("job-1"))->officialWorkID);
            return;
        }
        QCOMPARE(error, QString()); // the preview and the signing go on either way
        // All three jobs are checked against the same value, which rules out a partial binding.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.f.onDisk(b.ids[i])->officialWorkID.has_value(), bound);
    }

    // The IDs have to be saved before they become visible. If memory ran ahead of the file, a
    // restart would lose bindings that the user has already seen.
    void anUnwritableJobsFileFailsThePreviewBeforeAnyIDShows()
    {
        Batch b;
        b.f.seed(b.jobs);
        b.f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(QStringLiteral("advanceFromFiles")))
                return QJsonValue(QStringLiteral("authorization"));
            // The moment is chosen with care. By the time the tag is read, the submission flags
            // are already saved, so the next write to fail is that of the work IDs. Breaking the
            // file sooner would test the press instead.
            if (script == u"sessionStorage.getItem('hvReleaseBatchID')") {
                QFile::remove(FanqieUploadManager::jobsURL());
                QDir().mkpath(FanqieUploadManager::jobsURL());
            }
            return b.page.answer(script);
        };
        const QString error = errorOf(await(b.f.manager->advanceBatchToAuthorization(b.ids), 60000).error);
        QVERIFY2(error.startsWith(QStringLiteral("发行记录保存失败：")), qPrintable(error));
        for (const QString &id : b.ids)
            QVERIFY(!b.f.stored(id).officialWorkID);
        QVERIFY(b.page.confirms.isEmpty());
    }

    // In the last three rows the variant is itself the answer that the page gives to the
    // preparation. Two codes have a text of their own; any other code is shown as it came.
    void previewRefusals_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one song fewer on the page") << "fewer" << "官网合同歌曲与本批队列不一致，请核对作品编号";
        QTest::newRow("two identities") << "identities" << "本批签约身份不一致，请分别发行。";
        QTest::newRow("a company batch with two companies") << "companies" << "本批公司主体不一致，请分别发行。";
        QTest::newRow("mode unverified") << "contract-mode-unverified" << "当前合同的授权方式无法确认，请返回官网选择签约模式页面，再按软件设置准备合同。";
        QTest::newRow("several companies offered") << "company-selection-required" << "账号有多家公司，请在发行设置或任务中填写公司主体名称。";
        QTest::newRow("another code") << "contract-next-disabled" << "未确认合同预览：contract-next-disabled";
    }

    void previewRefusals()
    {
        QFETCH(QString, variant);
        QFETCH(QString, expected);
        Batch b;
        if (variant == u"fewer")
            b.page.titles.removeAt(0);
        else if (variant == u"identities")
            b.jobs[0].signingIdentity = QStringLiteral("soleproprietor");
        else if (variant == u"companies")
            for (int i = 0; i < 3; ++i) {
                // All three get the company identity and only job-1 gets a different company, so
                // the identity check passes and the company check has to refuse.
                b.jobs[i].signingIdentity = QStringLiteral("company");
                b.jobs[i].signingCompany = i ? QStringLiteral("甲") : QStringLiteral("乙");
            }
        else
            b.page.prepareAnswer = variant;
        QCOMPARE(b.advance(), expected);
        QCOMPARE(b.f.stored(QStringLiteral("job-1")).state, QStringLiteral("等待授权"));
        // The jobs stay listed for authorization, so that the user can correct the cause and
        // prepare the contract again without a new upload.
        QCOMPARE(b.f.manager->authorizationJobIDs(), b.ids);
        QVERIFY(b.page.confirms.isEmpty());
    }

    // Companies matter only to a company identity. For a personal batch they may differ, and the
    // click passes an empty company.
    void aPersonalBatchWithTwoCompaniesSigns()
    {
        Batch b;
        b.jobs[0].signingCompany = QStringLiteral("甲");
        b.jobs[1].signingCompany = QStringLiteral("乙");
        QCOMPARE(b.advance(), QString());
        QCOMPARE(b.page.confirms.size(), 1);
        QVERIFY(b.page.confirms.first().contains(QStringLiteral("(\"personal\", \"\", ")));
    }

    // One job is deleted at the press of Next while its ID stays in the list handed to the
    // manager. The contract must go through for the two songs that remain.
    void aSlotIDWithoutAJobStillCompletes()
    {
        Batch b;
        b.f.seed(b.jobs);
        b.f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(QStringLiteral("advanceFromFiles"))) {
                b.f.store().remove(QStringLiteral("job-3"));
                return QJsonValue(QStringLiteral("authorization"));
            }
            return b.page.answer(script);
        };
        b.page.titles.removeAt(0); // the page lists the two songs that still have jobs
        QCOMPARE(errorOf(await(b.f.manager->advanceBatchToAuthorization(b.ids), 60000).error), QString());
        QCOMPARE(b.f.manager->submissionReceipts().value(QStringLiteral("job-1")), ReleaseReceiptStore::confirmed);
        // Receipts are written for every ID before the click, but only an existing job is booked
        // as confirmed. The one for job-3 therefore stays pending, although the step itself
        // succeeds.
        QCOMPARE(b.f.manager->submissionReceipts().value(QStringLiteral("job-3")), ReleaseReceiptStore::pending);
        QVERIFY(b.f.manager->authorizationJobIDs().isEmpty());
        // The number comes from the IDs passed in, so it says 3 although two jobs are left.
        QCOMPARE(b.f.manager->message(), QStringLiteral("3 首发行完成 · 官网合同已开始生成"));
    }

    // A receipt is saved as pending before the click and becomes confirmed once the site shows the
    // contract. A pending one without that proof forbids another click, since the first may have
    // worked.
    void receiptsGuardTheClick_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("receipt"); // of job-1 afterwards
        QTest::newRow("pending receipt, no site state") << "pending" << "本批已尝试签署，结果尚未确认；禁止再次签署，请核对官网合同" << "pending";
        // The site itself proves the signing, so the batch completes without a click and the old
        // receipt turns into a confirmed one.
        QTest::newRow("pending receipt, contract generating") << "pending-generating" << "" << "confirmed";
        QTest::newRow("receipts file cannot be written") << "unwritable" << "" << "";
        // The refused click leaves its receipt pending. The receipt is not withdrawn because the
        // answer does not prove that nothing was signed.
        QTest::newRow("sign button unavailable") << "sign-button-unavailable" << "sign-button-unavailable" << "pending";
        // The identity is checked before any receipt is written, so this refusal leaves none
        // behind.
        QTest::newRow("identity changed in the page") << "identity" << "签约身份已更改，请重新准备本批合同。" << "";
    }

    void receiptsGuardTheClick()
    {
        QFETCH(QString, variant);
        QFETCH(QString, expected);
        QFETCH(QString, receipt);
        Batch b;
        // By default the site shows no contract at any time, so the receipts alone decide.
        b.page.states = {QString()};
        if (variant.startsWith(u"pending")) {
            // Only job-1 has a receipt; one in the batch is enough to block the click for all
            // three.
            b.f.manager->saveReceipts({{QStringLiteral("job-1"), ReleaseReceiptStore::pending}});
            if (variant == u"pending-generating")
                b.page.states = {QStringLiteral("contract-generating")};
        } else if (variant == u"unwritable") {
            // A folder under the name of the receipts file makes every write fail. Without a saved
            // receipt the click must not follow.
            QDir().mkpath(FanqieUploadManager::receiptsURL());
        } else if (variant == u"sign-button-unavailable") {
            b.page.confirmAnswer = variant;
        } else if (variant == u"identity") {
            b.page.identity = QString();
        }
        const QString error = b.advance();
        if (variant == u"unwritable") {
            // The text depends on the system, so the test only asks for some error.
            QVERIFY(!error.isEmpty());
            QVERIFY(b.f.manager->submissionReceipts().isEmpty());
        } else {
            QCOMPARE(error, expected);
        }
        // value() returns an empty string for an absent key, so an empty column means that no
        // receipt exists.
        QCOMPARE(b.f.manager->submissionReceipts().value(QStringLiteral("job-1")), receipt);
        // Only the unavailable button gets as far as a click. All other rows are stopped, or
        // completed, before it.
        QCOMPARE(b.page.confirms.size(), variant == u"sign-button-unavailable" ? 1 : 0);
        // A contract prepared for another identity can no longer be signed; it has to be prepared
        // again.
        if (variant == u"identity")
            QVERIFY(!b.f.manager->contractReady());
    }

    // The same errors come without a prefix from advance() and with one from the user's own
    // actions. The steps build on each other: the refused click leaves the pending receipts that
    // block the second attempt.
    void userActionsShowTheirPrefixes()
    {
        Batch b;
        b.page.states = {QString()};
        b.page.confirmAnswer = QStringLiteral("sign-button-unavailable");
        QCOMPARE(b.advance(), QStringLiteral("sign-button-unavailable"));
        // Ready but refused once: a second sign attempt is blocked by the pending receipts.
        b.f.manager->confirmCurrentContract();
        QTRY_VERIFY(!b.f.manager->isWorking());
        QCOMPARE(b.f.manager->message(), QStringLiteral("签署未确认：本批已尝试签署，结果尚未确认；禁止再次签署，请核对官网合同"));

        // The page now shows the contract being generated: prepare re-attaches and completes, no click.
        b.page.states = {QStringLiteral("contract-generating")};
        b.f.manager->prepareCurrentContract();
        QTRY_VERIFY(!b.f.manager->isWorking());
        QCOMPARE(b.f.manager->message(), QStringLiteral("本批发行完成 · 官网合同已开始生成"));
        // Still the click from advance(): neither the blocked attempt nor the re-attachment added
        // one.
        QCOMPARE(b.page.confirms.size(), 1);
        QCOMPARE(b.f.manager->submissionReceipts().value(QStringLiteral("job-1")), ReleaseReceiptStore::confirmed);
    }

    void theNextBatchStartsOnlyWhenEveryJobIsReleased_data()
    {
        QTest::addColumn<bool>("isSigned");
        QTest::newRow("signed") << true;
        QTest::newRow("contract left waiting") << false;
    }

    // job-2 cannot join the first batch because its audio does not exist yet. The file appears
    // during the upload of job-1, so only a second, automatic batch can take it.
    void theNextBatchStartsOnlyWhenEveryJobIsReleased()
    {
        QFETCH(bool, isSigned);
        UploadFixture f;
        ContractPage page;
        FanqieUploadJob first = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("歌1"));
        FanqieUploadJob later = f.job(QStringLiteral("job-2"), QStringLiteral("rec-2"), QStringLiteral("歌2"));
        later.audioPath = f.songFolder + QStringLiteral("/later.mp3"); // not there yet: this one waits
        f.seed({first, later});
        page.titles = QJsonArray{first.title};
        // Stops the contract at the preview, so job-1 stays at authorization and no further batch
        // may begin.
        if (!isSigned)
            page.prepareAnswer = QStringLiteral("contract-next-disabled");
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(QStringLiteral("advanceFromFiles")))
                return QJsonValue(QStringLiteral("authorization"));
            return page.answer(script);
        };
        f.onUpload = [&](const FanqieUploadJob &, bool) { makeTaggedAudio(f.songFolder, QStringLiteral("later.mp3"), QStringLiteral("later")); };
        f.manager->startBatchUpload(std::nullopt, std::nullopt);
        // The working flag may drop for a moment between two batches, so the number of uploads is
        // part of the condition. The wait after it covers the end of the second batch.
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking() && f.uploads.size() >= (isSigned ? 2 : 1), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.manager->isWorking(), 30000);
        // The page goes on listing only the first song, so the test judges the second batch by its
        // upload and not by its contract.
        QCOMPARE(f.uploads.size(), isSigned ? 2 : 1);
        QCOMPARE(f.uploads.first().first, QStringLiteral("job-1"));
        if (isSigned)
            QCOMPARE(f.uploads.last().first, QStringLiteral("job-2"));
    }

    void resumeByWorkID_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("message"); // empty: nothing happens
        QTest::newRow("blanks and a line break") << " 730000000001\n" << "" << "本批发行完成 · 官网合同已开始生成";
        // Too short for a work ID, while the twelve digits above are accepted. Such input is
        // dropped without a message.
        QTest::newRow("nine digits") << "730000000" << "" << "";
        QTest::newRow("a letter") << "73000000000a" << "" << "";
        // These pass the digit check because they are digits in Unicode. They are searched for as
        // typed, not converted to ASCII.
        QTest::newRow("full-width digits as typed") << "７３００００００００１" << "" << "本批发行完成 · 官网合同已开始生成";
        QTest::newRow("not on the list") << "730000000001" << "absent" << "恢复合同失败：当前官网列表没有该作品，请搜索作品后再恢复";
        QTest::newRow("under review") << "730000000001" << "pending-work-not-found" << "恢复合同失败：恢复未确认：pending-work-not-found";
    }

    void resumeByWorkID()
    {
        QFETCH(QString, typed);
        QFETCH(QString, variant);
        QFETCH(QString, message);
        Batch b;
        b.page.states = {QString()};
        b.page.confirmAnswer = QStringLiteral("sign-button-unavailable");
        // Brings the batch to a prepared contract with one refused click, the state from which a
        // user would resume.
        QCOMPARE(b.advance(), QStringLiteral("sign-button-unavailable"));
        b.f.manager->saveReceipts({}); // the earlier attempt's receipts are gone for this case
        // The first state query of the resumed run must be empty, or the batch would complete
        // without the second click that is checked below.
        b.page.states = {QString(), QStringLiteral("contract-generating")};
        b.page.confirmAnswer = QStringLiteral("signing");
        b.page.listShowsWork = variant != u"absent";
        if (variant == u"pending-work-not-found")
            b.page.resumeAnswer = variant;
        // A marker text: if it is still there afterwards, the rejected input changed nothing.
        b.f.manager->setMessage(QStringLiteral("原状态"));
        b.f.manager->setResumeWorkID(typed);
        b.f.manager->resumeSubmittedBatch();
        if (message.isEmpty()) {
            QVERIFY(!b.f.manager->isWorking());
            QCOMPARE(b.f.manager->message(), QStringLiteral("原状态"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!b.f.manager->isWorking(), 30000);
        QCOMPARE(b.f.manager->message(), message);
        if (variant == u"absent")
            QCOMPARE(b.f.session->count(QStringLiteral("includes(")), 30);
        if (message == u"本批发行完成 · 官网合同已开始生成") {
            // One click from the refused attempt above and one from the resumed signing.
            QCOMPARE(b.page.confirms.size(), 2);
            // The ID goes into the script without the surrounding blanks and as a quoted
            // JavaScript string.
            QVERIFY(b.f.session->count(QStringLiteral("includes(") + json::jsString(typed.trimmed())) >= 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestContract)
#include "tst_contract.moc"
