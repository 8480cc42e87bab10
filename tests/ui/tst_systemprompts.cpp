#include "TestSupport.h"
#include "app/AppModel.h"
#include "ui/shell/SystemPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestSystemPrompts : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void alertsAreModalPlainTextMessageBoxes()
    {
        AppModel model;
        installSystemPrompts(model);
        QString title, text, informative;
        QList<Qt::TextFormat> formats;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    formats << label->textFormat();
            box->accept();
        });
        model.presentAlert(QStringLiteral("<b>佩洛</b> 批量任务进行中"));
        QCOMPARE(title, QStringLiteral("澜禾音乐"));
        QCOMPARE(text, QStringLiteral("澜禾音乐"));
        QCOMPARE(informative, QStringLiteral("<b>澜禾</b> 批量任务进行中"));
        QVERIFY(!formats.isEmpty());
        for (Qt::TextFormat f : formats)
            QCOMPARE(f, Qt::PlainText);
    }

    void folderChooserIsInstalled()
    {
        AppModel model;
        QVERIFY(!model.folderChooser());
        installSystemPrompts(model);
        QVERIFY(bool(model.folderChooser()));
    }
};

QTEST_MAIN(TestSystemPrompts)
#include "tst_systemprompts.moc"
