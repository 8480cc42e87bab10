/*
 * Checks the two prompts that installSystemPrompts adds to an AppModel, the alert box and the
 * folder chooser. Each test builds its own model in a fresh home, installs the prompts and works
 * the real Qt widgets. The alert call returns at once, so its box is looked up among the top-level
 * widgets afterwards. The chooser holds its caller until it has an answer, so a timer started
 * beforehand inspects and answers the dialog from inside that call.
 */
#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/shell/SystemPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestSystemPrompts : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // QtTest runs init and cleanup around each test function and each data row, so no row sees
    // folders made by another.
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    // The alert is shown and the call returns: no loop of its own runs inside the caller.
    void alertsArePlainTextMessageBoxes()
    {
        AppModel model;
        installSystemPrompts(model);
        model.presentAlert(QStringLiteral("<b>佩洛</b> 批量任务进行中"));
        // Turns null when the box is deleted, which is how the end of the test sees that an
        // accepted box does not linger.
        QPointer<QMessageBox> box;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("澜禾音乐"));
        QCOMPARE(box->text(), QStringLiteral("澜禾音乐"));
        QCOMPARE(box->informativeText(), QStringLiteral("<b>澜禾</b> 批量任务进行中"));
        // A QLabel left at its default format guesses, and would render the <b> as markup. Labels
        // without text are skipped, as they show no words to misread.
        QList<Qt::TextFormat> formats;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                formats << label->textFormat();
        // Without this an empty list would let the loop below pass having checked nothing.
        QVERIFY(!formats.isEmpty());
        for (Qt::TextFormat f : formats)
            QCOMPARE(f, Qt::PlainText);
        box->accept();
        QTRY_VERIFY(!box);
    }

    // The installed chooser is a modal dialog for folders only, read-only unless the caller may
    // create folders; choosing returns the folder, cancelling nothing.
    void folderChooserIsADirectoryDialog_data()
    {
        QTest::addColumn<bool>("canCreateFolders");
        QTest::addColumn<bool>("choose");
        QTest::newRow("may create, chosen") << true << true;
        QTest::newRow("read-only, chosen") << false << true;
        QTest::newRow("cancelled") << true << false;
    }
    void folderChooserIsADirectoryDialog()
    {
        QFETCH(bool, canCreateFolders);
        QFETCH(bool, choose);
        AppModel model;
        QVERIFY(!model.folderChooser());
        installSystemPrompts(model);
        QVERIFY(bool(model.folderChooser()));
        const QString folder = home->path() + QStringLiteral("/歌曲 文件夹");
        QVERIFY(QDir().mkpath(folder));

        // The dialog's properties are copied out while it is open, since the chooser hands back
        // only the folder. The mode starts as AnyFile so that a value never filled in cannot pass
        // for Directory.
        bool seen = false;
        QString title;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool dirsOnly = false, readOnly = false, modal = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return; // not shown yet
            poll.stop();
            seen = true;
            title = dialog->windowTitle();
            mode = dialog->fileMode();
            dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            readOnly = dialog->testOption(QFileDialog::ReadOnly);
            modal = dialog->isModal();
            if (choose) {
                // The folder itself, not a typed name: the dialog's file list fills asynchronously,
                // and a name typed before it has read the parent does not resolve the same way.
                dialog->setDirectory(folder);
                // QFileDialog declares accept() protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        poll.start();
        const std::optional<QString> answer = model.folderChooser()(FolderRequest{QStringLiteral("选择歌曲文件夹"), canCreateFolders});
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("选择歌曲文件夹"));
        QCOMPARE(mode, QFileDialog::Directory);
        QVERIFY(dirsOnly);
        QCOMPARE(readOnly, !canCreateFolders);
        QVERIFY(modal);
        QCOMPARE(answer, choose ? std::optional<QString>(folder) : std::nullopt);
    }
};

QTEST_MAIN(TestSystemPrompts)
#include "tst_systemprompts.moc"
