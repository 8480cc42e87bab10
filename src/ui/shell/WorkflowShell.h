#pragma once

#include "app/AppModel.h"
#include "base/Property.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
#include <QMessageBox>
#include <QDialog>
class QScrollArea;
class QVBoxLayout;

namespace hv {

class FanqieUploadManager;
class SidebarButton;
class WorkflowHeartbeat;

using OptionalDailyPlan = std::optional<DailyMusicPlan>;

// The frame of the signed-in main window: header, sidebar, title block and the routed page.
// It owns the release manager and the view state the pages share; only the two hide lists
// outlive it (they are kept in the settings).
class WorkflowShell : public QWidget
{
    Q_OBJECT

    HV_PROPERTY(QString, page, setPage) = QStringLiteral("files");
    HV_PROPERTY(GenerationRecordList, discoveredRecords, setDiscoveredRecords);
    HV_PROPERTY(QString, taskSearch, setTaskSearch);
    HV_PROPERTY(QString, taskFilter, setTaskFilter) = QStringLiteral("全部");
    HV_PROPERTY(QString, pendingFilter, setPendingFilter) = QStringLiteral("全部");
    HV_PROPERTY(StringSet, selectedTaskIDs, setSelectedTaskIDs);
    HV_PROPERTY(StringSet, selectedReleaseIDs, setSelectedReleaseIDs);
    HV_PROPERTY(StringSet, deletedTaskIDs, setDeletedTaskIDs);
    HV_PROPERTY(StringSet, deletedReleaseIDs, setDeletedReleaseIDs);
    HV_PROPERTY(StringSet, recordDeleteIDs, setRecordDeleteIDs);
    HV_PROPERTY(bool, deletingReleaseHistory, setDeletingReleaseHistory) = false;
    HV_PROPERTY(bool, showRecordDeleteConfirmation, setShowRecordDeleteConfirmation) = false;
    HV_PROPERTY(QString, librarySearch, setLibrarySearch);
    HV_PROPERTY(StringSet, selectedLibraryIDs, setSelectedLibraryIDs);
    HV_PROPERTY(QString, libraryMessage, setLibraryMessage);
    HV_PROPERTY(bool, showReleaseSettings, setShowReleaseSettings) = false;
    HV_PROPERTY(OptionalDailyPlan, editingDailyPlan, setEditingDailyPlan);

public:
    static inline const QString hiddenTasksKey = QStringLiteral("deletedGenerationHistoryIDs");
    static inline const QString hiddenReleasesKey = QStringLiteral("deletedReleaseHistoryIDs");

    explicit WorkflowShell(AppModel &app, QWidget *parent = nullptr);
    ~WorkflowShell() override;

    AppModel &app() const { return m_app; }
    // The release manager, made on first use; one per frame.
    FanqieUploadManager *fanqie();
    bool hasReleaseManager() const { return m_fanqie != nullptr; }
    // The 4-second heartbeat and the observers; they run while the frame is on screen.
    WorkflowHeartbeat *heartbeat() const { return m_heartbeat; }

    // ---- what the pages use of the frame --------------------------------------------------
    // The model's records in order, without those hidden from the task page.
    GenerationRecordList visibleTaskRecords() const;
    qint64 visibleExecutingTaskCount() const;
    qint64 visibleAttentionTaskCount() const;
    // Brings hidden records back: all hidden generation records, or the hidden release jobs
    // that the release pages list for the selected account.
    void restoreHiddenRecords(bool release);

    static QWidget *emptyState(const QString &message);
    static QWidget *sectionTitle(const QString &eyebrow, const QString &title);

    // Texts of the sidebar and title block for a page id.
    static QString pageLabel(const QString &id);
    static QString pageSymbol(const QString &id);
    static QString heroEyebrow(const QString &id);
    static QString heroTitle(const QString &id);
    static QString heroSubtitle(const QString &id);
    // Which page view the router shows for an id (ids compare as exact strings).
    static QString routeFor(const QString &id);

    // The header's brand image: the "brand-logo" resource, else the music note symbol.
    static QPixmap brandImage(const QString &resource = QStringLiteral(":/brand-logo.png"));

    // ---- page views (each made anew when its page is routed to) ---------------------------
    QWidget *originalPage();
    QWidget *referencePage();
    QWidget *kugouPage();
    QWidget *pipelinePage();
    QWidget *taskPage();
    QWidget *folderPage();
    QWidget *dailyPage();
    QWidget *libraryPage();
    QWidget *pendingPage();
    QWidget *artistCapturePage();
    QWidget *releaseSettingsPage();
    // Rescans the output folder for local songs that no record covers.
    void refreshLibrary();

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
    void presentHideConfirmation();
    void confirmHide();
    void presentReleaseSettings();
    void storeHidden(bool release);

    AppModel &m_app;
    FanqieUploadManager *m_fanqie = nullptr;
    WorkflowHeartbeat *m_heartbeat = nullptr;

    QList<SidebarButton *> m_entries;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_balance = nullptr;
    QWidget *m_pageHost = nullptr;
    QVBoxLayout *m_pageHostLayout = nullptr;
    QWidget *m_pageView = nullptr;
    QString m_route;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QDialog> m_releaseSheet;
};

} // namespace hv
