// Two songs from sign-in to a signed release through the real main window, as a new user walks it:
// the maker's stand-in and the creator-site stand-in over real HTTP, the account's real headless
// Chromium, the real keychain and the test clock for the app's own timers. Each slot is one stage
// of the road and builds on the one before; a grab of the window is kept at every stage.

#include "CreatorSiteStandin.h"
#include "MakerStandin.h"
#include "PageShot.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "app/SessionStore.h"
#include "base/Keychain.h"
#include "base/Settings.h"
#include "kugou/KugouSessionStore.h"
#include "release/browser/ChromeUploadSession.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseReceiptStore.h"
#include "ui/creation/LazyRowView.h"
#include "ui/daily/LibraryPage.h"
#include "ui/release/PendingPage.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/PageState.h"
#include "ui/shell/SystemPrompts.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QFileDialog>
#include <QCryptographicHash>
#include <QDialog>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QToolButton>
#include <QTimer>
#include <QtTest>
#include <csignal>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

bool alive(qint64 pid) { return QFile::exists(u"/proc/%1"_s.arg(pid)); }

} // namespace

class TestSongToRelease : public QObject
{
    Q_OBJECT

    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<MakerStandin> m_maker;
    std::unique_ptr<CreatorSiteStandin> m_site;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    QSet<qint64> m_chromium; // every Chromium the road started, ended by pid at the end
    QStringList m_balances;  // every text the balance line showed
    QString m_lyrics;
    QString m_output;
    int m_shot = 0;
    FanqieMusician m_musician; // the one the user chose

    WorkflowShell *shell() const { return m_window->content()->workflowShell(); }
    FanqieUploadManager &manager() const { return *shell()->fanqie(); }
    QWidget *page() const { return shell()->currentPageView(); }

    // The window as it is now, kept under the artifacts folder in stage order.
    void shot(const QString &stage) { saveShot(m_window.get(), u"road-%1-%2.png"_s.arg(++m_shot, 2, 10, QChar(u'0')).arg(stage)); }

    // Starts the app as the desktop does: the model, its prompts and the main window.
    void startApp()
    {
        m_model = std::make_unique<AppModel>(AppModel::RecordsLoad::Background);
        installSystemPrompts(*m_model);
        connect(m_model.get(), &AppModel::balanceTextChanged, this, [this] { m_balances << m_model->balanceText(); });
        m_window = std::make_unique<MainWindow>(*m_model);
        m_window->resize(1400, 900);
        m_window->show();
    }

    void stopApp()
    {
        trackChromium();
        m_window.reset();
        m_model.reset();
    }

    // The sidebar entry the user clicks.
    void openPage(const QString &label)
    {
        for (QPushButton *b : shell()->findChildren<QPushButton *>())
            if (b->objectName().startsWith(u"sidebar:") && b->accessibleName() == label) {
                b->click();
                return;
            }
        QFAIL(qPrintable(u"no sidebar entry "_s + label));
    }

    // Answers the next folder chooser of this title with the folder, as the user picks it.
    void answerChooser(const QString &title, const QString &folder)
    {
        auto *poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [poll, title, folder] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->windowTitle() != title)
                return;
            poll->stop();
            poll->deleteLater();
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept"); // the chooser's own accept: its checks and signals
        });
        poll->start();
    }

    std::shared_ptr<ChromeUploadSession> chrome() const
    {
        return std::dynamic_pointer_cast<ChromeUploadSession>(manager().chrome());
    }

    void trackChromium()
    {
        if (m_window && shell() && shell()->hasReleaseManager())
            if (const auto session = chrome(); session && session->processID())
                m_chromium.insert(*session->processID());
    }

    // Evaluates in the account's Chromium as the user acting on its page.
    QJsonValue inChromium(const QString &script)
    {
        const auto outcome = await(chrome()->evaluate(script, std::chrono::seconds(20)), 30000);
        return outcome.value && *outcome.value ? **outcome.value : QJsonValue();
    }

    // What the creator site received, as its control page shows it over HTTP.
    QJsonObject siteState()
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(m_site->controlUrl(u"state"_s))));
        QDeadlineTimer deadline(20000);
        while (!reply->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // What a second walk must leave as it is: the batches, works and received rows.
    QJsonObject uploaded()
    {
        const QJsonObject state = siteState();
        return {{u"batches"_s, state[u"batches"_s]}, {u"works"_s, state[u"works"_s]}, {u"rows"_s, state[u"rows"_s]}};
    }

    // The texts of the rows' labels of this name, each row scrolled into view as the user would.
    static QStringList rowTexts(LazyRowView *list, const QString &labelName)
    {
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            list->scrollTo(list->model()->index(row, 0));
            QCoreApplication::processEvents();
            if (QWidget *w = list->rowWidget(row))
                for (QLabel *label : w->findChildren<QLabel *>(labelName))
                    texts << label->text();
        }
        return texts;
    }
    static QStringList chipTexts(LazyRowView *grid)
    {
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            grid->scrollTo(grid->model()->index(row, 0));
            QCoreApplication::processEvents();
            if (QWidget *w = grid->rowWidget(row))
                for (QPushButton *b : w->findChildren<QPushButton *>())
                    if (b->text().startsWith(u"版本 "))
                        texts << b->text();
        }
        texts.sort();
        return texts;
    }

private slots:
    void initTestCase()
    {
        applyTheme(*qApp);
        m_home = std::make_unique<IsolatedHome>();
        m_clock = std::make_unique<TestClock>(TestClock::Advance::whenIdle);
        m_maker = std::make_unique<MakerStandin>();
        m_site = std::make_unique<CreatorSiteStandin>();
        m_site->setRequireLogin(true);
        Settings settings;
        settings.setString(u"serviceBaseURL"_s, m_maker->baseUrl().toString());
        settings.setString(u"fanqieSiteHost"_s, QString::fromLatin1(CreatorSiteStandin::siteHost));
        settings.setString(u"fanqieSiteScheme"_s, u"http"_s);
        settings.setInteger(u"fanqieSitePort"_s, m_site->port());
        settings.setString(u"esignHost"_s, QString::fromLatin1(CreatorSiteStandin::esignHost));
        settings.setString(u"chromiumPath"_s, QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        settings.sync();
        // The keychain is the session bus's own; nothing of an earlier test is read back.
        QVERIFY(await(SessionStore::save(QString())).done);
        await(keychain::remove(KugouSessionStore::service, KugouSessionStore::account));

        m_lyrics = m_home->path() + u"/歌词"_s;
        m_output = m_home->path() + u"/成品"_s;
        QVERIFY(QDir().mkpath(m_lyrics) && QDir().mkpath(m_output));
        for (const QFileInfo &txt : QDir(QStringLiteral(HV_TEST_SOURCE_DIR "/../samples/lyrics")).entryInfoList({u"*.txt"_s}))
            QVERIFY(QFile::copy(txt.filePath(), m_lyrics + u'/' + txt.fileName()));
        QCOMPARE(QDir(m_lyrics).entryList({u"*.txt"_s}).size(), 2);
        startApp();
    }

    void cleanupTestCase()
    {
        stopApp();
        // Every Chromium the road started is ended by its pid.
        for (qint64 pid : std::as_const(m_chromium))
            if (alive(pid))
                ::kill(pid_t(pid), SIGTERM);
        (void)QTest::qWaitFor([&] { return std::none_of(m_chromium.cbegin(), m_chromium.cend(), alive); }, 10000);
        for (qint64 pid : std::as_const(m_chromium))
            if (alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        m_site.reset();
        m_maker.reset();
        m_clock.reset();
        m_home.reset();
    }

    void signIn()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_window->content()->scene(), ContentView::Scene::SignIn, 30000);
        LoginView *login = m_window->content()->loginView();
        QTest::keyClicks(login->emailField(), u"demo@halvora.test"_s);
        QTest::keyClicks(login->passwordField(), u"demo-password"_s);
        shot(u"sign-in"_s);
        login->loginButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->content()->scene(), ContentView::Scene::Workflow, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shell()->findChild<QLabel *>(u"balance"_s)->text(), u"可用积分：120"_s, 30000);

        const auto stored = await(SessionStore::load(false));
        QVERIFY(stored.value && !stored.value->isEmpty());
        QVERIFY(m_maker->tokens.contains(*stored.value));
        shot(u"signed-in"_s);
    }

    void twoLyricsBecomeFourVersions()
    {
        openPage(u"歌词批量生成"_s);
        answerChooser(u"选择成品文件夹"_s, m_output);
        page()->findChild<QPushButton *>(u"chooseOutput"_s)->click();
        answerChooser(u"选择歌词文件夹"_s, m_lyrics);
        page()->findChild<QPushButton *>(u"chooseSource"_s)->click();
        QCOMPARE(page()->findChild<QLabel *>(u"sourcePath"_s)->text(), m_lyrics);
        QCOMPARE(m_model->songs().size(), 2);
        auto *start = page()->findChild<QPushButton *>(u"startBatch"_s);
        QVERIFY(start->isEnabled());
        start->click();
        QVERIFY(m_model->isRunning());
        shot(u"batch-running"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isRunning(), 120000);
        shot(u"batch-done"_s);
        for (const auto &song : m_model->songs())
            QCOMPARE(song.status, u"生成成功"_s);

        const QFileInfoList folders = QDir(m_output).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(folders.size(), 2);
        int audio = 0;
        for (const QFileInfo &song : folders) {
            // Each version in its folder with the song's lyrics and its own square cover.
            const QStringList versions = QDir(song.filePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            QCOMPARE(versions, (QStringList{u"版本1"_s, u"版本2"_s}));
            for (const QString &version : versions) {
                const QDir dir(song.filePath() + u'/' + version);
                const QString listing = dir.path() + u": "_s + dir.entryList(QDir::Files).join(u' ');
                audio += int(dir.entryList({u"*.mp3"_s}).size());
                QVERIFY2(dir.entryList({u"*.mp3"_s}).size() == 1, qPrintable(listing));
                QVERIFY2(dir.exists(u"歌词.txt"_s), qPrintable(listing));
                const QStringList covers = dir.entryList({u"*.jpg"_s, u"*.png"_s});
                QVERIFY2(covers.size() == 1, qPrintable(listing));
                const QSize size = QImageReader(dir.filePath(covers.first())).size();
                QVERIFY2(size.width() == size.height() && size.width() > 0, qPrintable(listing));
            }
        }
        QCOMPARE(audio, 4);
        QCOMPARE(m_model->generationRecords().size(), 2);
        for (const GenerationRecord &r : m_model->generationRecords())
            QCOMPARE(r.status, u"生成成功"_s);
    }

    void chromiumSignsInAndAMusicianIsChosen()
    {
        // From here on the app waits on a real browser whose pages keep real timers.
        m_clock->setRealPace(true);
        openPage(u"音乐人资料采集"_s);
        button(page(), u"打开账号浏览器"_s)->click();
        // The account's own Chromium opens the artist page; without a site session it shows the login.
        QTRY_COMPARE_WITH_TIMEOUT(manager().message(), u"请在当前账号 Chrome 中选择艺人，再点击重新采集。"_s, 90000);
        trackChromium();
        QVERIFY(!m_chromium.isEmpty());
        // Whichever page it opened first sends it there.
        QTRY_COMPARE_WITH_TIMEOUT(inChromium(u"location.pathname"_s).toString(), u"/passport/web/login"_s, 30000);
        shot(u"chromium-login"_s);
        // The user signs in on the site's login page in that Chromium.
        QVERIFY(!m_site->hasSession());
        // The address changes before the page has its form: a loaded machine reads it in between.
        QTRY_COMPARE_WITH_TIMEOUT(inChromium(u"!!document.querySelector('.login-box button')"_s), QJsonValue(true), 30000);
        const QJsonValue signedIn = inChromium(uR"((() => {
            const set = (name, value) => {
                const input = document.querySelector('input[name=' + name + ']');
                input.value = value;
                input.dispatchEvent(new Event('input', { bubbles: true }));
            };
            set('account', '13800000000');
            set('password', 'demo-password');
            document.querySelector('.login-box button').click();
            return true;
        })())"_s);
        QCOMPARE(signedIn, QJsonValue(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_site->hasSession(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(inChromium(u"location.pathname"_s).toString().startsWith(u"/creator/"), 30000);
        // Signed in, the user opens the artist page again from the app.
        button(page(), u"打开账号浏览器"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(inChromium(u"location.pathname"_s).toString(), u"/creator/music/account/artist"_s, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isWorking(), 60000);

        button(page(), u"采集当前网页音乐人"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isWorking(), 120000);
        QCOMPARE(manager().message(), u"已完整采集 20 位音乐人（2 页），按完整 ID 去重。"_s);
        QTRY_COMPARE(page()->findChildren<QFrame *>(QRegularExpression(u"^musician:"_s)).size(), 20);
        m_musician = manager().musicianCandidates().at(1);
        QFrame *row = page()->findChild<QFrame *>(u"musician:"_s + m_musician.id);
        QVERIFY(row);
        button(row, u"选择音乐人"_s)->click();
        QCOMPARE(manager().selectedMusicianID(), m_musician.id);
        QCOMPARE(manager().artist(), m_musician.name);
        shot(u"musician-chosen"_s);
    }

    void theLibraryReleasesTheFourVersions()
    {
        openPage(u"成品库"_s);
        QTRY_VERIFY_WITH_TIMEOUT(page()->findChild<QLabel *>(u"libraryCounts"_s)->text().contains(u"共 2 首 · 4 个本地版本"_s), 30000);
        // The release manager reads its stored jobs in the background first.
        QTRY_VERIFY_WITH_TIMEOUT(manager().jobsLoaded(), 30000);
        button(page(), u"全选当前结果"_s)->click();
        shot(u"library-selected"_s);
        button(page(), u"启动发行"_s)->click();
        QCOMPARE(shell()->pageState().page(), u"fanqie"_s);
        QVERIFY2(manager().isWorking(), qPrintable(manager().message()));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isWorking(), 240000);
        shot(u"released"_s);
        QStringList states;
        for (const FanqieUploadJob &j : manager().jobs())
            states << j.title + u' ' + j.state + u' ' + j.detail + u' ' + j.preflightIssues.value_or(QStringList{}).join(u',');
        QVERIFY2(manager().batchProgress() == u"4 首发行完成 · 官网合同已开始生成"_s, qPrintable(manager().batchProgress() + u"\n"_s + states.join(u'\n')));
        trackChromium();

        // The site took one batch of four rows, each with the local files' bytes.
        const QJsonArray batches = siteState()[u"batches"_s].toArray();
        QCOMPARE(batches.size(), 1);
        const QJsonObject batch = batches.first().toObject();
        const QJsonArray rows = batch[u"rows"_s].toArray();
        QCOMPARE(rows.size(), 4);
        const FanqieUploadJobList jobs = readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{});
        QCOMPARE(jobs.size(), 4);
        QHash<QString, QString> workByTitle;
        for (const QJsonValue &w : batch[u"works"_s].toArray())
            workByTitle.insert(w[u"title"_s].toString(), w[u"id"_s].toString());
        const auto sha = [](const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); };
        const auto receipts = ReleaseReceiptStore::read(FanqieUploadManager::receiptsURL()).receipts;
        for (const FanqieUploadJob &job : jobs) {
            QJsonObject row;
            for (const QJsonValue &r : rows)
                if (r[u"title"_s].toString().trimmed() == job.title)
                    row = r.toObject();
            QVERIFY2(!row.isEmpty(), qPrintable(job.title));
            // Version 1 under the song's own title, version 2 with its suffix.
            if (job.version == 0)
                QCOMPARE(job.title, job.baseTitle.value_or(QString()));
            else
                QCOMPARE(job.title, *job.baseTitle + u'（' + job.namingSuffix.value_or(QString()) + u'）');
            const QJsonObject files = row[u"files"_s].toObject();
            QCOMPARE(files[u"audio"_s][u"sha256"_s].toString(), sha(readFile(job.audioPath)));
            QCOMPARE(files[u"lyric"_s][u"sha256"_s].toString(), sha(job.lyrics.toUtf8()));
            const QString cover = job.preparedCoverPath.value_or(QString());
            QCOMPARE(QImageReader(cover).size(), QSize(1440, 1440));
            QCOMPARE(files[u"cover"_s][u"sha256"_s].toString(), sha(readFile(cover)));
            // The chosen musician sings it.
            QCOMPARE(row[u"singer"_s].toArray(), QJsonArray{m_musician.id});

            QCOMPARE(job.officialWorkID, std::optional(workByTitle.value(job.title)));
            QCOMPARE(job.state, u"已提交"_s);
            QCOMPARE(job.releaseMark, std::optional(FanqieUploadJob::releasedMark));
            QCOMPARE(receipts.value(job.id), ReleaseReceiptStore::confirmed);
        }
        QCOMPARE(m_site->events(u"sign"_s).size(), 1);
        // The batch's upload window is gone; the e-sign page stays open.
        const auto list = await(chrome()->endpointJson(u"/json/list"_s), 20000);
        QVERIFY(list.value);
        bool esign = false;
        for (const QJsonValue &target : list.value->toArray()) {
            const QString url = target[u"url"_s].toString();
            QVERIFY2(!url.contains(u"uploadProduct"), qPrintable(url));
            esign = esign || url.contains(u"esign.test");
        }
        QVERIFY2(esign, QJsonDocument(list.value->toArray()).toJson().constData());
    }

    void theWorksListIsReadBack()
    {
        // The site moves the works on: two are on sale, two still in review.
        const QJsonArray works = m_site->works();
        QCOMPARE(works.size(), 4);
        QHash<QString, QString> expected;
        for (int i = 0; i < works.size(); ++i) {
            const QString id = works.at(i)[u"id"_s].toString();
            expected.insert(id, i % 2 ? u"已上架"_s : u"审核中"_s);
            m_site->setWorkState(id, expected.value(id));
        }
        openPage(u"发行记录"_s);
        button(page(), u"发行设置"_s)->click();
        QTRY_VERIFY(shell()->releaseSheet());
        QDialog *sheet = shell()->releaseSheet();
        sheet->findChild<QPushButton *>(u"officialWorks"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(inChromium(u"location.pathname"_s).toString() == u"/creator/music/finished/ugc"_s, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isWorking(), 60000);
        // The list fills after the page's own delay; the user waits for it before checking.
        QTRY_VERIFY_WITH_TIMEOUT(inChromium(u"document.querySelectorAll('tbody tr').length"_s).toInt() == 4, 30000);
        QAction *sync = nullptr;
        for (QAction *a : sheet->findChild<QToolButton *>(u"webActions"_s)->menu()->actions())
            if (a->text() == u"核对当前页状态")
                sync = a;
        QVERIFY(sync && sync->isEnabled());
        sync->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(manager().message().startsWith(u"已核对当前网页 4 首；"_s), 60000);
        shot(u"works-list-checked"_s);
        for (const FanqieUploadJob &job : readFanqieUploadJobsFile(FanqieUploadManager::jobsURL()).value_or(FanqieUploadJobList{})) {
            QCOMPARE(job.state, expected.value(job.officialWorkID.value_or(QString())));
            QCOMPARE(job.statusSource, std::optional(u"番茄官网可见作品列表"_s));
        }
        sheet->findChild<QPushButton *>(u"closeSheet"_s)->click();
        QTRY_VERIFY(!shell()->releaseSheet());
    }

    void afterARestartNothingIsSignedInOrUploadedAgain()
    {
        const QJsonObject before = uploaded();
        stopApp();
        // The maker's demo restarts with what it kept, at a new address handed over as before.
        const QJsonObject kept = m_maker->savedState();
        m_maker = std::make_unique<MakerStandin>();
        m_maker->restoreSavedState(kept);
        Settings().setString(u"serviceBaseURL"_s, m_maker->baseUrl().toString());

        m_balances.clear();
        startApp();
        QList<ContentView::Scene> scenes{m_window->content()->scene()};
        QObject listening; // ends the connection with this frame: the list it fills dies here
        connect(m_window->content(), &ContentView::sceneChanged, &listening, [&] { scenes << m_window->content()->scene(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_window->content()->scene(), ContentView::Scene::Workflow, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shell()->findChild<QLabel *>(u"balance"_s)->text().startsWith(u"可用积分："_s), 30000);
        QVERIFY2(!scenes.contains(ContentView::Scene::SignIn), "the sign-in view was shown");
        QVERIFY2(!m_balances.contains(u"登录已失效，请重新登录"_s), qPrintable(m_balances.join(u" | "_s)));
        shot(u"restarted"_s);

        QTRY_VERIFY_WITH_TIMEOUT(manager().jobsLoaded(), 30000);
        openPage(u"发行记录"_s);
        LazyRowView *records = qobject_cast<PendingPage *>(page())->list();
        const QStringList fourReleased(4, u"已发行"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(records, u"jobStatus"_s), fourReleased, 30000);
        shot(u"records-released"_s);
        openPage(u"成品库"_s);
        const QStringList chips{u"版本 1 · 已发行"_s, u"版本 1 · 已发行"_s, u"版本 2 · 已发行"_s, u"版本 2 · 已发行"_s};
        QTRY_COMPARE_WITH_TIMEOUT(chipTexts(qobject_cast<LibraryPage *>(page())->grid()), chips, 30000);
        shot(u"library-released"_s);

        // Walking the road again uploads nothing.
        button(page(), u"全选当前结果"_s)->click();
        button(page(), u"启动发行"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!manager().isWorking(), 120000);
        shot(u"second-launch"_s);
        trackChromium();
        QCOMPARE(uploaded(), before);
        QCOMPARE(m_site->events(u"sign"_s).size(), 1);
    }
};

QTEST_MAIN(TestSongToRelease)
#include "tst_songtorelease.moc"
