#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QApplication;
#include <QWidget>

namespace hv {

class AppModel;
class MainWindow;

// The application object: the one model and the three scenes, the main window
// "澜禾音乐 · 创作工作室", the task centre "任务中心" and the settings window. All three work on
// the same model, so a change in one window shows at once in the others.
class HalvoraPelloApp : public QObject
{
    Q_OBJECT
public:
    HalvoraPelloApp();
    // With a model made beforehand (startApplication).
    explicit HalvoraPelloApp(std::unique_ptr<AppModel> model);
    ~HalvoraPelloApp() override;

    // The running application object, or null.
    static HalvoraPelloApp *current();

    AppModel &model() const { return *m_model; }
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    // Made on first opening; null until then.
    QWidget *taskCenterWindow() const { return m_taskCenter; }
    QWidget *settingsWindow() const { return m_settings; }

public slots:
    void showSettings();
    void showTaskCenter();

private:
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<QWidget> m_taskCenter;
    QPointer<QWidget> m_settings;
};

// The content of the settings window.
QWidget *makeSettingsView(AppModel &app, QWidget *parent = nullptr);

// The names settings, data folders and the keychain go by, the desktop entry's name and the window
// icon. No display name is set: the platform would append it to every window title.
void nameApplication();

// Qt's own dialogs and buttons in Chinese whatever the system locale (qtbase_zh_CN from Qt's
// translations), and dates in the user's locale; false when the translation is not installed.
bool speakChinese(QApplication &app);

// Names, translates and themes the application and builds the application object, in the order
// that brings the first window soonest (the program's start, without the event loop).
std::unique_ptr<HalvoraPelloApp> startApplication(QApplication &app);

// Starts the application and runs the event loop. With HALVORA_QUIT_WHEN_SHOWN set (the install
// check), it prints "window shown: <title>" and quits as soon as the first window is on screen.
int runApplication(QApplication &app);

} // namespace hv
