#pragma once

#include "ui/shell/PageContext.h"
#include "ui/shell/TaskBadgeCounts.h"

#include <QDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace hv {

class AppModel;
class FanqieUploadManager;
class HiddenRecords;
class PageState;
class SidebarButton;
class WorkflowHeartbeat;
struct PageEntry;

// The frame of the signed-in main window: header, sidebar, title block and the page on screen.
// It owns the release manager, the page state and the hide lists, and hands them to the pages
// (made by the page registry) in one page context; only the hide lists outlive it (they are kept
// in the settings).
class WorkflowShell : public QWidget
{
    Q_OBJECT

public:
    explicit WorkflowShell(AppModel &app, QWidget *parent = nullptr);
    ~WorkflowShell() override;

    AppModel &app() const { return m_app; }
    // The release manager, made on first use; one per frame.
    FanqieUploadManager *fanqie();
    bool hasReleaseManager() const { return m_fanqie != nullptr; }
    // The 4-second heartbeat and the observers; they run while the frame is on screen.
    WorkflowHeartbeat *heartbeat() const { return m_heartbeat; }
    // The page on screen (its page) and the view state the pages share.
    PageState &pageState() const { return *m_state; }
    HiddenRecords &hiddenRecords() const { return *m_hidden; }
    // What the frame hands to every page it makes.
    const PageContext &pageContext() const { return m_context; }

    // The sidebar badges: the visible records (without those hidden from the task page) in an
    // executing or an attention status.
    qint64 visibleExecutingTaskCount() const;
    qint64 visibleAttentionTaskCount() const;

    // The header's brand image: the "brand-logo" resource, else the music note symbol.
    static QPixmap brandImage(const QString &resource = QStringLiteral(":/brand-logo.png"));

    // The page view on screen, and the open hide confirmation or release sheet (tests look at them).
    QWidget *currentPageView() const { return m_pageView; }
    QMessageBox *hideConfirmation() const { return m_confirmation; }
    QDialog *releaseSheet() const { return m_releaseSheet; }

private:
    QWidget *header();
    QWidget *sidebar();
    QWidget *hero();
    SidebarButton *sidebarButton(const QString &label, const QString &symbol, const QString &id);
    void chooseSidebarEntry(const QString &id);
    void updateChrome();
    void updateBadges();
    void routePage();
    // The page in what its area puts around it, made in the page host; returns the outermost widget.
    QWidget *placePage(QWidget *view, const PageEntry &entry);
    void presentHideConfirmation();
    void confirmHide();
    void presentReleaseSettings();

    AppModel &m_app;
    PageState *m_state;
    HiddenRecords *m_hidden;
    FanqieUploadManager *m_fanqie = nullptr;
    PageContext m_context;
    TaskBadgeCounts m_badges;
    WorkflowHeartbeat *m_heartbeat = nullptr;

    QList<SidebarButton *> m_entries;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_balance = nullptr;
    QVBoxLayout *m_pageHostLayout = nullptr;
    QWidget *m_pageView = nullptr;
    QString m_view;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QDialog> m_releaseSheet;
};

} // namespace hv
