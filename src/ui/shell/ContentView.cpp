#include "ui/shell/ContentView.h"
#include "app/AppModel.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace hv {

namespace {

// An indeterminate progress ring in the accent colour.
class Spinner : public QWidget
{
public:
    Spinner()
    {
        setObjectName(QStringLiteral("spinner"));
        setFixedSize(30, 30);
        auto *turn = new QVariantAnimation(this);
        turn->setStartValue(0);
        turn->setEndValue(360);
        turn->setDuration(900);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toInt();
            QWidget::update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(QPen(Theme::line(), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(Theme::mint(), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, (90 - m_angle) * 16, -100 * 16);
    }

private:
    int m_angle = 0;
};

QWidget *spinnerView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("hvSpinnerView"));
    view->setAttribute(Qt::WA_StyledBackground);
    view->setFixedSize(440, 300);
    auto *l = new QVBoxLayout(view);
    l->setSpacing(14);
    l->addStretch(1);
    l->addWidget(new Spinner, 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("正在恢复澜禾账号…"));
    text->setTextFormat(Qt::PlainText);
    setRole(text, "muted");
    l->addWidget(text, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return view;
}

} // namespace

ContentView::ContentView(AppModel &app, QWidget *parent) : QWidget(parent), m_app(app), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_app, &AppModel::checkingSessionChanged, this, &ContentView::showScene);
    connect(&m_app, &AppModel::isAuthenticatedChanged, this, &ContentView::showScene);
    showScene();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_scene == Scene::Spinner && watched == m_current && !m_spinnerDrawn) {
        m_spinnerDrawn = true;
        if (m_waitingForSpinner)
            QTimer::singleShot(0, this, &ContentView::showScene); // once this frame is out
    }
    return QWidget::eventFilter(watched, event);
}

WorkflowShell *ContentView::workflowShell() const
{
    return m_scene == Scene::Workflow ? static_cast<WorkflowShell *>(m_current.data()) : nullptr;
}

LoginView *ContentView::loginView() const
{
    return m_scene == Scene::SignIn ? static_cast<LoginView *>(m_current.data()) : nullptr;
}

void ContentView::showScene()
{
    // Checking first: a restored token sets isAuthenticated just before the check ends.
    const Scene wanted = m_app.checkingSession() ? Scene::Spinner
                         : m_app.isAuthenticated() ? Scene::Workflow
                                                   : Scene::SignIn;
    if (wanted == m_scene)
        return;
    // The spinner's first frame comes before the next scene: an answer that comes in before it would
    // put the making of a heavier scene in front of the window's first frame. Bounded, for a window
    // that is never drawn.
    if (m_scene == Scene::Spinner && !m_spinnerDrawn && window()->isVisible()) {
        if (!m_waitingForSpinner) {
            m_waitingForSpinner = true;
            QTimer::singleShot(250, this, [this] {
                m_spinnerDrawn = true;
                showScene();
            });
        }
        return;
    }
    m_scene = wanted;
    if (m_current) {
        // The old view may be the sender of what got us here (the header's sign-out button).
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    // Each scene is made in place: a finished widget tree moved into this view would have its style
    // worked out again, widget by widget.
    switch (wanted) {
    case Scene::Spinner:
        m_current = spinnerView(this);
        m_spinnerDrawn = m_waitingForSpinner = false;
        m_current->installEventFilter(this);
        break;
    case Scene::Workflow: m_current = new WorkflowShell(m_app, this); break;
    case Scene::SignIn:
    case Scene::None: m_current = new LoginView(m_app, this); break;
    }
    m_layout->addWidget(m_current);
    m_current->show();
    emit sceneChanged();
}

MainWindow::MainWindow(AppModel &app, QWidget *parent) : QMainWindow(parent), m_content(new ContentView(app))
{
    setWindowTitle(QStringLiteral("澜禾音乐 · 创作工作室"));
    setCentralWidget(m_content);

    // Linux has no application menu: the same entries sit in the window's menu bar.
    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("澜禾音乐"));
    QAction *settings = appMenu->addAction(QStringLiteral("设置…"));
    settings->setObjectName(QStringLiteral("actionSettings"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    appMenu->addSeparator();
    QAction *quit = appMenu->addAction(QStringLiteral("退出澜禾音乐"));
    quit->setObjectName(QStringLiteral("actionQuit"));
    // Ctrl+Q whatever the platform theme binds, from every window of the program (a sheet included).
    QList<QKeySequence> quitKeys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Quit))
        if (!quitKeys.contains(key))
            quitKeys.append(key);
    quit->setShortcuts(quitKeys);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu *windowMenu = menuBar()->addMenu(QStringLiteral("窗口"));
    QAction *tasks = windowMenu->addAction(QStringLiteral("任务中心"));
    tasks->setObjectName(QStringLiteral("actionTaskCenter"));
    tasks->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    connect(tasks, &QAction::triggered, this, &MainWindow::taskCenterRequested);

    connect(m_content, &ContentView::sceneChanged, this, &MainWindow::fitScene);
    fitScene();
}

void MainWindow::fitScene()
{
    // The window takes its size from the content: fixed for the spinner and the sign-in view,
    // resizable with a minimum for the workflow frame.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_content->layout()->activate();
    layout()->activate();
    if (m_content->scene() == ContentView::Scene::Workflow) {
        const QSize least = minimumSizeHint();
        setMinimumSize(least);
        resize(std::max(width(), std::max(least.width(), 1280)), std::max(height(), std::max(least.height(), 820)));
    } else {
        const QWidget *view = m_content->current();
        setFixedSize(view->width(), view->height() + menuBar()->sizeHint().height());
    }
}

} // namespace hv
