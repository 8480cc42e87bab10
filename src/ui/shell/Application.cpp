#include "ui/shell/Application.h"
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "base/QuitSignals.h"
#include "base/UserLocale.h"
#include "ui/creation/RecordsView.h"
#include "ui/shell/AppIcon.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/SettingsView.h"
#include "ui/shell/SystemPrompts.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QShortcut>
#include <QTranslator>
#include <cstdio>
#include <QVBoxLayout>

namespace hv {

namespace {
HalvoraPelloApp *g_current = nullptr;

QWidget *sceneWindow(QWidget *content, const QString &title, const QString &id, QSize size)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(id);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(id, Theme::css(Theme::background())));
    auto *l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    window->resize(size);
    return window;
}

// HALVORA_QUIT_WHEN_SHOWN, for the install check only: once the first window is on screen, say
// so on standard output and quit through the normal path.
void quitOnceAWindowIsShown(QApplication &app)
{
    struct Watch : QObject
    {
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (e->type() == QEvent::Show && widget && widget->isWindow()) {
                std::printf("window shown: %s\n", qPrintable(widget->windowTitle()));
                std::fflush(stdout);
                qApp->removeEventFilter(this);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
            return false;
        }
    };
    app.installEventFilter(new Watch);
}

// Closes like the desktop's own tool windows: Esc and the platform's close key (Ctrl+W).
void closeOnEscapeAndCloseKey(QWidget *window)
{
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key))
            keys.append(key);
    auto *close = new QShortcut(window);
    close->setKeys(keys);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
}

void raise(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

HalvoraPelloApp::HalvoraPelloApp() : HalvoraPelloApp(std::make_unique<AppModel>(AppModel::RecordsLoad::Background)) {}

HalvoraPelloApp::HalvoraPelloApp(std::unique_ptr<AppModel> model) : m_model(std::move(model))
{
    g_current = this;
    installSystemPrompts(*m_model);
    m_mainWindow = std::make_unique<MainWindow>(*m_model);
    connect(m_mainWindow.get(), &MainWindow::settingsRequested, this, &HalvoraPelloApp::showSettings);
    connect(m_mainWindow.get(), &MainWindow::taskCenterRequested, this, &HalvoraPelloApp::showTaskCenter);
    m_mainWindow->show();
}

HalvoraPelloApp::~HalvoraPelloApp()
{
    delete m_taskCenter;
    delete m_settings;
    m_mainWindow.reset();
    if (g_current == this)
        g_current = nullptr;
}

HalvoraPelloApp *HalvoraPelloApp::current()
{
    return g_current;
}

void HalvoraPelloApp::showSettings()
{
    if (!m_settings) {
        m_settings = sceneWindow(makeSettingsView(*m_model), QStringLiteral("设置"), QStringLiteral("settings"),
                                 {SettingsView::viewWidth, SettingsView::viewHeight});
        closeOnEscapeAndCloseKey(m_settings);
    }
    raise(m_settings);
}

void HalvoraPelloApp::showTaskCenter()
{
    if (!m_taskCenter) {
        m_taskCenter = sceneWindow(new RecordsView(*m_model), QStringLiteral("任务中心"),
                                   QStringLiteral("generation-records"), {1100, 680});
        closeOnEscapeAndCloseKey(m_taskCenter);
    }
    raise(m_taskCenter);
}

namespace {
void nameOnly()
{
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    // Ties every window to the installed desktop entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(identity::bundleIdentifier);
}

// Gives every window, alerts included, the program's icon. Tools that only prepare files run
// without a GUI application, where no icon can be drawn.
void giveWindowsTheIcon()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QApplication::setWindowIcon(appIcon());
}
} // namespace

void nameApplication()
{
    nameOnly();
    giveWindowsTheIcon();
}

bool speakChinese(QApplication &app)
{
    QLocale::setDefault(userLocale());
    auto *qtbase = new QTranslator(&app);
    if (!qtbase->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtbase;
        return false;
    }
    return QCoreApplication::installTranslator(qtbase);
}

std::unique_ptr<HalvoraPelloApp> startApplication(QApplication &app)
{
    nameOnly();
    speakChinese(app);
    // The model first: it asks the keychain for the session at once, and the keychain answers
    // while the icon, the theme and the window are made.
    auto model = std::make_unique<AppModel>(AppModel::RecordsLoad::Background);
    giveWindowsTheIcon();
    applyTheme(app);
    return std::make_unique<HalvoraPelloApp>(std::move(model));
}

int runApplication(QApplication &app)
{
    if (qEnvironmentVariableIsSet("HALVORA_QUIT_WHEN_SHOWN"))
        quitOnceAWindowIsShown(app);
    const std::unique_ptr<HalvoraPelloApp> scenes = startApplication(app);
    // A kill or the end of the session quits as the menu's 退出 does; exit() as well, because a
    // signal's quit cannot wait for a window that stays open.
    quitOnTerminationSignals([&app] {
        app.closeAllWindows();
        QCoreApplication::exit(0);
    });
    return app.exec();
}

} // namespace hv
