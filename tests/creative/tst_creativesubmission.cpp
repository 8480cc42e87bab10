#include "CreativeFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace hv;
using namespace hv::test;

namespace {
// Two lines on purpose: the first test splits them at the newline to give each its own time tag,
// and other tests serve the text as it stands.
const QString referenceText = QStringLiteral("第一句歌词\n第二句歌词");
// Anchored at both ends and upper case only, so a lower-case UUID or one in braces does not match.
const QString idPattern = QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so no model, server
// log or scripted reply carries over from one row to the next.
class TestCreativeSubmission : public QObject
{
    Q_OBJECT
    std::unique_ptr<CreativeFixture> f;
    // Outlives the fixture because it belongs to the test object; recordAsSubmitted clears it
    // before each use.
    GenerationRecord submitted;

    // The record as the submission left it, when it says so: the polling it starts may move it on
    // at once.
    const GenerationRecord &recordAsSubmitted(AppModel &model)
    {
        // Clearing first means a submission that never reports success leaves a default record.
        // Its empty id then fails the id pattern, instead of a record from an earlier test passing
        // by accident.
        submitted = {};
        // The copy is made inside the signal emission, before control returns to the event loop.
        // Reading the model after the busy flag drops could already show a status changed by
        // polling. The size check keeps first() from being called on an empty list and ties the
        // copy to the single record these tests expect.
        connect(&model, &AppModel::creativeMessageChanged, this, [this, &model] {
            if (model.creativeMessage().contains(QStringLiteral("已提交")) && model.generationRecords().size() == 1)
                submitted = model.generationRecords().first();
        });
        // A reference to the member, not a snapshot: callers bind it before submitting and read it
        // afterwards, once the handler has filled it in.
        return submitted;
    }

    // Leaving out the style sets it to an empty string, which is the case where a submission falls
    // back to the style setting.
    void fillDraft(const QString &title, const QString &lyrics, const QString &style = QString())
    {
        f->model->setDraftTitle(title);
        f->model->setDraftLyrics(lyrics);
        f->model->setDraftStyle(style);
    }

private slots:
    void init() { f = std::make_unique<CreativeFixture>(); }
    void cleanup() { f.reset(); }

    // The whole path in one model, each stage using what the previous one left: the lyrics read
    // here go into the draft request, and the drafted title, lyrics and style go into the
    // generation request.
    void referenceSongIsDraftedSubmittedAndSaved()
    {
        AppModel &model = f->makeModel(true);
        const ReferenceSong reference = song(u'a', QStringLiteral("晚风"));
        // Served with a time tag before each line, while the check below expects the bare text, so
        // this also covers the removal of the tags.
        f->serveLyrics(reference, QStringLiteral("[00:01.00]") + referenceText.section(u'\n', 0, 0)
                                     + QStringLiteral("\n[00:02.00]") + referenceText.section(u'\n', 1));
        model.setCreativeMode(QStringLiteral("copywrite"));
        model.setDraftTitle(QStringLiteral("不会被发送"));

        model.selectReference(reference);
        // Checked before the event loop runs again: the busy flag must be up when the call
        // returns, otherwise the wait on the next line would pass at once and the checks would
        // read the old state.
        QVERIFY(model.creativeBusy());
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("已读取《晚风》参考歌词，可开始仿写"));
        QCOMPARE(model.referenceLyrics(), referenceText);
        QCOMPARE(model.selectedReference(), reference);

        model.draftCreativeLyrics();
        QVERIFY(model.creativeBusy());
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("歌词已生成，请检查后提交"));
        // value(0) gives an empty object when no request arrived, so a missing draft shows up as a
        // failed comparison and not as an out-of-range access.
        const QJsonObject draftBody = f->bodiesOf(f->maker, lyricsKey).value(0);
        QCOMPARE(draftBody.value(u"mode").toString(), QStringLiteral("copywrite"));
        QCOMPARE(draftBody.value(u"original_title").toString(), QStringLiteral("晚风")); // the draft title is not sent
        QCOMPARE(draftBody.value(u"original_artist").toString(), QStringLiteral("歌手甲"));
        QCOMPARE(draftBody.value(u"original_lyrics").toString(), referenceText);
        QCOMPARE(model.draftTitle(), QStringLiteral("新·晚风"));
        QCOMPARE(model.draftStyle(), QStringLiteral("伤感情歌, piano"));

        // Has to come before the submit call, since the handler catches the message only if it is
        // already connected.
        const GenerationRecord &record = recordAsSubmitted(model);
        model.submitCreativeSong();
        QVERIFY(model.creativeBusy());
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("《新·晚风》已提交，任务号：job-1"));

        QCOMPARE(model.generationRecords().size(), 1);
        QVERIFY2(QRegularExpression(idPattern).match(record.id).hasMatch(), qPrintable(record.id));
        QCOMPARE(record.title, QStringLiteral("新·晚风"));
        QCOMPARE(record.status, QStringLiteral("生成中"));
        QCOMPARE(record.apiJobId, OptionalString(QStringLiteral("job-1")));
        QCOMPARE(record.workflow, std::optional<bool>(true));
        // The editor still holds the draft after submitting, so it can serve as the expected value
        // here and for the prompt further down.
        QCOMPARE(record.lyrics, OptionalString(model.draftLyrics()));
        QCOMPARE(record.dailyStyle, OptionalString(QStringLiteral("伤感情歌, piano")));
        QVERIFY(record.processingStartedAt);
        QVERIFY(!record.error);
        QVERIFY(!record.dailyPlanID && !record.releaseAccountID && !record.outputFolder);
        // The history maps the record's id to the normalised topic key, not to the raw title. The
        // next line checks that the stored copy agrees with the one in memory.
        QCOMPARE(model.usedTopicRequests().value(record.id), TopicDedupPolicy::key(QStringLiteral("新·晚风")));
        QCOMPARE(storedUsedTopics(model), model.usedTopicRequests());
        QVERIFY(model.recordPollingStarted());

        const QJsonObject generation = f->bodiesOf(f->maker, generationsKey).value(0);
        // The same id names the local record, the history entry and the request, which is what
        // lets the three be matched up.
        QCOMPARE(generation.value(u"request_id").toString(), record.id);
        QCOMPARE(generation.value(u"title").toString(), QStringLiteral("新·晚风"));
        QCOMPARE(generation.value(u"prompt").toString(), model.draftLyrics());
        QCOMPARE(generation.value(u"tags").toString(), QStringLiteral("伤感情歌, piano"));

        // The record polling it started follows it to both saved versions.
        QTRY_COMPARE_WITH_TIMEOUT(model.recordByID(record.id)->status, QStringLiteral("生成成功"), 20000);
        // Copied by value, so the loop over the files does not depend on a record the model may
        // still update.
        const GenerationRecord saved = *model.recordByID(record.id);
        QCOMPARE(saved.audioFiles.size(), 2);
        for (const QString &file : saved.audioFiles) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            // Only the start of the path is fixed: a folder named after the song, then a name
            // beginning with 版本. The rest of the file name is left open.
            QVERIFY(file.startsWith(f->output + QStringLiteral("/新·晚风/版本")));
        }
        // The editor keeps the draft after a submission.
        QCOMPARE(model.draftTitle(), QStringLiteral("新·晚风"));
    }

    // The mode and the source decide together. Original with rank uses only the song's name;
    // original with quotes, and parody even with rank, read the song's lyrics.
    void selectingASong_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("original from a rank names the song") << "original" << "rank" << false;
        QTest::newRow("original from themes takes the reference") << "original" << "quotes" << true;
        QTest::newRow("imitation takes the reference") << "parody" << "rank" << true;
    }
    void selectingASong()
    {
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(bool, fetches);
        AppModel &model = f->makeModel(true);
        const ReferenceSong reference = song(u'b', QStringLiteral("夜空"));
        // Served in every row, so the row that fetches nothing does so by choice and not because
        // the lookup found nothing.
        f->serveLyrics(reference, referenceText);
        model.setCreativeMode(mode);
        model.setOriginalSource(source);
        // Old text that both outcomes must get rid of: a fetch replaces it, and picking only a
        // name empties it.
        model.setReferenceLyrics(QStringLiteral("旧歌词"));
        // Anything Kugou received during setup is dropped, so the counts below cover the selection
        // alone.
        f->kugou.clearLog();

        model.selectReference(reference);
        // When only the name is used, the work is done by the time the call returns and the busy
        // flag is never seen up.
        QCOMPARE(model.creativeBusy(), fetches);
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.selectedReference(), reference);
        if (fetches) {
            QCOMPARE(model.referenceLyrics(), referenceText);
            QCOMPARE(f->kugou.received(kugouSearchKey).size(), 1);
        } else {
            QCOMPARE(model.referenceLyrics(), QString());
            QCOMPARE(model.draftTitle(), QStringLiteral("夜空"));
            QCOMPARE(model.creativeTopic(), QStringLiteral("以《夜空》为歌名创作全新故事和歌词，不参考或复用已有歌曲歌词。"));
            QCOMPARE(model.creativeMessage(), QStringLiteral("已选择原创歌名《夜空》"));
            QVERIFY(f->kugou.requests().isEmpty());
        }
    }

    // Selection and lyrics change together or not at all. If the new song were selected before its
    // lyrics arrived, a failed lookup would pair its name with the previous song's words.
    void failedLyricsKeepThePreviousReference()
    {
        AppModel &model = f->makeModel(true);
        const ReferenceSong first = song(u'c', QStringLiteral("旧歌"));
        f->serveLyrics(first, referenceText);
        model.setCreativeMode(QStringLiteral("copywrite"));
        model.selectReference(first);
        QTRY_VERIFY(!model.creativeBusy());

        model.selectReference(song(u'd', QStringLiteral("没有歌词"))); // Kugou has no lyrics for it
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("酷狗没有找到这首歌的歌词"));
        QCOMPARE(model.selectedReference(), first);
        QCOMPARE(model.referenceLyrics(), referenceText);
    }

    // The list keeps the order of selection while the id set has none. That is why the set is
    // expected to be the same in both halves of the test and only the list differs.
    void toggledSelectionKeepsOrder()
    {
        AppModel &model = f->makeModel(false);
        const ReferenceSong a = song(u'a', QStringLiteral("甲")), b = song(u'b', QStringLiteral("乙")),
                            c = song(u'c', QStringLiteral("丙"));
        model.toggleReferenceSelection(a);
        model.toggleReferenceSelection(b);
        const QList<ReferenceSong> before = model.selectedReferences();

        // On and off again: c is appended to [a, b] and then removed, which leaves the first two
        // in their places.
        model.toggleReferenceSelection(c);
        model.toggleReferenceSelection(c);
        QCOMPARE(model.selectedReferences(), before);
        QCOMPARE(model.selectedReferenceIDs(), (StringSet{a.mid, b.mid}));

        // Removing a leaves [b]; adding it again appends it, giving [b, a] and not its old first
        // place.
        model.toggleReferenceSelection(a); // off and on again: to the end
        model.toggleReferenceSelection(a);
        QCOMPARE(model.selectedReferences(), (QList<ReferenceSong>{b, a}));
        QCOMPARE(model.selectedReferenceIDs(), (StringSet{a.mid, b.mid}));
    }

    void draftAnswerFillsTheEditor_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("style");
        QTest::newRow("whole answer") << QJsonObject{{"title", "甲"}, {"lyrics", "词"}, {"stylePrompt", "民谣"}} << "甲"
                                      << "词" << "民谣";
        // A missing key and an empty string are different answers: without stylePrompt the editor
        // takes the style setting, while an empty one in the next row is taken literally and
        // leaves the field blank.
        QTest::newRow("no arrangement prompt: the style setting")
            << QJsonObject{{"title", "甲"}, {"lyrics", "词"}} << "甲" << "词" << "伤感情歌";
        QTest::newRow("empty arrangement prompt is kept") << QJsonObject{{"title", "甲"}, {"lyrics", "词"}, {"stylePrompt", ""}}
                                                          << "甲" << "词" << "";
        // The number 5 becomes an empty string, not "5", and the missing title clears the old one;
        // neither makes the draft fail.
        QTest::newRow("no title, lyrics not text") << QJsonObject{{"lyrics", 5}, {"stylePrompt", "民谣"}} << "" << ""
                                                   << "民谣";
    }
    void draftAnswerFillsTheEditor()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, lyrics);
        QFETCH(QString, style);
        AppModel &model = f->makeModel(false);
        // Old values in all three fields, so one the answer failed to overwrite cannot pass for an
        // expected blank.
        fillDraft(QStringLiteral("旧"), QStringLiteral("旧词"), QStringLiteral("旧风格"));
        f->maker.script(lyricsKey, StandinReply::json(answer));
        model.draftCreativeLyrics();
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("歌词已生成，请检查后提交"));
        QCOMPARE(model.draftTitle(), title);
        QCOMPARE(model.draftLyrics(), lyrics);
        QCOMPARE(model.draftStyle(), style);
    }

    // Original mode sends the wanted title and holds back the reference lyrics even though a
    // reference is selected. Copywrite sends the lyrics in both rows, but takes the title from the
    // selected song, so without one it stays blank and the draft title is not used instead.
    void draftRequestCarriesTheEditorState_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withReference");
        QTest::addColumn<QString>("originalTitle");
        QTest::addColumn<QString>("originalLyrics");
        QTest::newRow("original sends the draft title") << "original" << true << "想要的歌名" << "";
        QTest::newRow("copywrite without a reference") << "copywrite" << false << "" << "参考词";
        QTest::newRow("copywrite with a reference") << "copywrite" << true << "参考歌" << "参考词";
    }
    void draftRequestCarriesTheEditorState()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withReference);
        QFETCH(QString, originalTitle);
        QFETCH(QString, originalLyrics);
        AppModel &model = f->makeModel(false);
        model.setCreativeMode(mode);
        // The line break has to reach the server unchanged; a topic flattened to one line would
        // fail the first comparison.
        model.setCreativeTopic(QStringLiteral("第一行\n第二行"));
        model.setDraftTitle(QStringLiteral("想要的歌名"));
        model.setReferenceLyrics(QStringLiteral("参考词"));
        if (withReference)
            model.setSelectedReference(song(u'e', QStringLiteral("参考歌")));
        model.setLyricTemplateID(QStringLiteral("mass-market"));
        model.draftCreativeLyrics();
        QTRY_VERIFY(!model.creativeBusy());
        const QJsonObject body = f->bodiesOf(f->maker, lyricsKey).value(0);
        QCOMPARE(body.value(u"topic").toString(), QStringLiteral("第一行\n第二行"));
        QCOMPARE(body.value(u"mode").toString(), mode);
        QCOMPARE(body.value(u"style").toString(), QStringLiteral("伤感情歌"));
        QCOMPARE(body.value(u"template_id").toString(), QStringLiteral("mass-market"));
        QCOMPARE(body.value(u"original_title").toString(), originalTitle);
        QCOMPARE(body.value(u"original_lyrics").toString(), originalLyrics);
    }

    void failedDraftLeavesTheEditor()
    {
        AppModel &model = f->makeModel(false);
        // Three different values, so a field that was cleared or mixed up with another would show.
        fillDraft(QStringLiteral("旧"), QStringLiteral("旧词"), QStringLiteral("旧风格"));
        f->maker.script(lyricsKey, StandinReply::json(QJsonObject{{"detail", "佩洛写词服务繁忙"}}, 500));
        model.draftCreativeLyrics();
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("澜禾写词服务繁忙"));
        QCOMPARE(model.draftTitle(), QStringLiteral("旧"));
        QCOMPARE(model.draftLyrics(), QStringLiteral("旧词"));
        QCOMPARE(model.draftStyle(), QStringLiteral("旧风格"));
    }

    // Only whether the folder column is empty matters: "out" is not a path but stands for the
    // fixture's output folder. The title row holds spaces and a newline, so a plain test for an
    // empty string would let it through.
    void submissionNeedsADraftAndAFolder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString draftMissing = QStringLiteral("请先生成或填写歌名和歌词");
        QTest::newRow("title of spaces") << "  \n " << "词" << "out" << draftMissing;
        QTest::newRow("no lyrics") << "歌" << "" << "out" << draftMissing;
        QTest::newRow("no folder") << "歌" << "词" << "" << QStringLiteral("请先在文件夹生成页选择成品文件夹");
    }
    void submissionNeedsADraftAndAFolder()
    {
        QFETCH(QString, title);
        QFETCH(QString, lyrics);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        AppModel &model = f->makeModel(false);
        model.setOutputFolder(folder.isEmpty() ? QString() : f->output);
        fillDraft(title, lyrics);
        model.submitCreativeSong();
        // Read without waiting: these refusals happen inside the call, before any asynchronous
        // work starts. The checks after it make sure that no record and no request came of it.
        QVERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), message);
        QVERIFY(model.generationRecords().isEmpty());
        QVERIFY(f->maker.received(generationsKey).isEmpty());
    }

    // The surrounding spaces and the trailing newline are there to show that blankness is judged
    // without changing the text: what passes the check is sent exactly as typed.
    void emptyDraftStyleSubmitsTheStyleSetting()
    {
        AppModel &model = f->makeModel(false);
        fillDraft(QStringLiteral(" 夜色 "), QStringLiteral("词\n"));
        model.submitCreativeSong();
        QTRY_VERIFY(!model.creativeBusy());
        const QJsonObject generation = f->bodiesOf(f->maker, generationsKey).value(0);
        QCOMPARE(generation.value(u"tags").toString(), QStringLiteral("伤感情歌"));
        QCOMPARE(generation.value(u"title").toString(), QStringLiteral(" 夜色 ")); // passed as it stands
        QCOMPARE(generation.value(u"prompt").toString(), QStringLiteral("词\n"));
        QVERIFY(QDir(f->output).exists());
    }

    // A 503 on submission is not a failure to the user. The record stays with no job id and no
    // error, the message shows a waiting note where the job id would be, and the topic is already
    // entered as used.
    void failedSubmissionWaitsForAutomaticRetry()
    {
        AppModel &model = f->makeModel(false);
        f->maker.script(generationsKey, StandinReply::json(QJsonObject{{"detail", "服务暂时不可用"}}, 503));
        fillDraft(QStringLiteral("夜色"), QStringLiteral("词"));
        const GenerationRecord &record = recordAsSubmitted(model);
        model.submitCreativeSong();
        QTRY_VERIFY(!model.creativeBusy());
        QCOMPARE(model.creativeMessage(), QStringLiteral("《夜色》已提交，任务号：等待自动重试"));
        QVERIFY(!record.apiJobId);
        QVERIFY(!record.error);
        QVERIFY(record.status != QStringLiteral("生成中")); // the pass's waiting status stays
        QCOMPARE(model.usedTopicRequests().value(record.id), QStringLiteral("夜色"));
    }

    void existingHistoryEntryIsKept()
    {
        AppModel &model = f->makeModel(false);
        StringMap used = model.usedTopicRequests();
        // The id is in the history before the song is queued, under another topic. Queuing must
        // not replace that entry with the new title, although the record itself does get the new
        // title.
        used.insert(QStringLiteral("REQ-1"), QStringLiteral("旧题材"));
        model.setUsedTopicRequests(used);
        const auto result = await(model.enqueueCreativeSong(QStringLiteral("新歌"), QStringLiteral("词"),
                                                           QStringLiteral("民谣"), QStringLiteral("REQ-1")));
        QVERIFY2(!result.error, qPrintable(errorOf(result.error)));
        // Dereferenced only after the error check above, which returns from the test when it
        // fails.
        QCOMPARE(*result.value, QStringLiteral("job-1"));
        QCOMPARE(model.usedTopicRequests().value(QStringLiteral("REQ-1")), QStringLiteral("旧题材"));
        QCOMPARE(model.recordByID(QStringLiteral("REQ-1"))->title, QStringLiteral("新歌"));
        QCOMPARE(f->bodiesOf(f->maker, generationsKey).value(0).value(u"request_id").toString(), QStringLiteral("REQ-1"));
    }

    // Being signed out does not stop the request: the job is accepted and recorded. Only the
    // polling stays off, in contrast to the first test, where a submission turns it on.
    void signedOutSubmissionDoesNotStartPolling()
    {
        AppModel &model = f->makeModel(false);
        model.setIsAuthenticated(false);
        const auto result = await(model.enqueueCreativeSong(QStringLiteral("歌"), QStringLiteral("词"), QStringLiteral("民谣")));
        QCOMPARE(result.value, OptionalString(QStringLiteral("job-1")));
        QCOMPARE(model.generationRecords().size(), 1);
        QCOMPARE(f->maker.received(generationsKey).size(), 1);
        QVERIFY(!model.recordPollingStarted());
    }

    void folderThatCannotBeMadeStopsBeforeAnything()
    {
        AppModel &model = f->makeModel(false);
        // An ordinary file where a parent directory would have to be. Creating a folder beneath it
        // fails whatever the user's permissions, which a write-protected directory would not
        // guarantee.
        QFile blocker(f->home.path() + QStringLiteral("/文件"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        model.setOutputFolder(blocker.fileName() + QStringLiteral("/成品"));
        fillDraft(QStringLiteral("歌"), QStringLiteral("词"));
        model.submitCreativeSong();
        QTRY_VERIFY(!model.creativeBusy());
        QVERIFY2(model.creativeMessage().startsWith(QStringLiteral("无法创建成品文件夹")), qPrintable(model.creativeMessage()));
        // The folder comes first in the sequence, so its failure leaves nothing to undo: no
        // record, no used topic and no request that could be charged.
        QVERIFY(model.generationRecords().isEmpty());
        QVERIFY(model.usedTopicRequests().isEmpty());
        QVERIFY(f->maker.received(generationsKey).isEmpty());
    }
};

// The guiless main gives a QCoreApplication, whose event loop the QTRY macros need, without
// requiring a display. The .moc include after it is needed because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_GUILESS_MAIN(TestCreativeSubmission)
#include "tst_creativesubmission.moc"
