#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace hv {

class AppModel;
class LoginView;
class WorkflowShell;

// The main window's content: a spinner while the saved session is checked, the sign-in view
// while signed out, otherwise the workflow frame. The frame is made on sign-in and discarded on
// sign-out, together with its release manager and view state.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    enum class Scene { None, Spinner, SignIn, Workflow };

    explicit ContentView(AppModel &app, QWidget *parent = nullptr);

    Scene scene() const { return m_scene; }
    QWidget *current() const { return m_current; }
    WorkflowShell *workflowShell() const;
    LoginView *loginView() const;

signals:
    void sceneChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showScene();

    AppModel &m_app;
    QVBoxLayout *m_layout;
    Scene m_scene = Scene::None;
    QPointer<QWidget> m_current;
    bool m_spinnerDrawn = false;
    bool m_waitingForSpinner = false;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppModel &app, QWidget *parent = nullptr);
    ContentView *content() const { return m_content; }

signals:
    void settingsRequested();
    void taskCenterRequested();

private:
    void fitScene();

    ContentView *m_content;
};

} // namespace hv
