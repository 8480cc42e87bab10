#pragma once

#include "base/Property.h"
#include "daily/DailyTypes.h"
#include "generation/GenerationRecord.h"
#include "ui/daily/LibraryCatalogue.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace hv {

class AppModel;
using StringSet = QSet<QString>;
using OptionalDailyPlan = std::optional<DailyMusicPlan>;

// The workflow window's page state: the page on screen and the view state that several pages share
// (searches, filters, selections, the library scan, the requests for the frame's sheet and alert).
// It lives as long as the frame, so it survives a page being rebuilt; a new frame starts it afresh.
// Pages switch pages by assigning page.
class PageState : public QObject
{
    Q_OBJECT

    HV_PROPERTY(QString, page, setPage) = QStringLiteral("files");
    HV_PROPERTY(GenerationRecordList, discoveredRecords, setDiscoveredRecords);
    HV_PROPERTY(QString, taskSearch, setTaskSearch);
    HV_PROPERTY(QString, taskFilter, setTaskFilter) = QStringLiteral("全部");
    HV_PROPERTY(QString, pendingFilter, setPendingFilter) = QStringLiteral("全部");
    HV_PROPERTY(StringSet, selectedTaskIDs, setSelectedTaskIDs);
    HV_PROPERTY(StringSet, selectedReleaseIDs, setSelectedReleaseIDs);
    // The hide confirmation that the frame presents while showRecordDeleteConfirmation is true.
    HV_PROPERTY(StringSet, recordDeleteIDs, setRecordDeleteIDs);
    HV_PROPERTY(bool, deletingReleaseHistory, setDeletingReleaseHistory) = false;
    HV_PROPERTY(bool, showRecordDeleteConfirmation, setShowRecordDeleteConfirmation) = false;
    HV_PROPERTY(QString, librarySearch, setLibrarySearch);
    HV_PROPERTY(StringSet, selectedLibraryIDs, setSelectedLibraryIDs);
    HV_PROPERTY(QString, libraryMessage, setLibraryMessage);
    // The release settings sheet that the frame presents while this is true.
    HV_PROPERTY(bool, showReleaseSettings, setShowReleaseSettings) = false;
    HV_PROPERTY(OptionalDailyPlan, editingDailyPlan, setEditingDailyPlan);

public:
    explicit PageState(AppModel &app, QObject *parent = nullptr) : QObject(parent), m_app(app) {}

    // The library scan: rescans the output folder for local songs that no record covers, into
    // discoveredRecords (defined with the library pages).
    void refreshLibrary();
    // Shows the library with a fresh scan, also when it is already on screen: every way there does.
    void openLibrary()
    {
        setPage(QStringLiteral("library"));
        refreshLibrary();
    }
    // Every local audio version of the records and the discovered records (the library catalogue).
    QList<LibraryTrack> libraryTracks() const;

private:
    AppModel &m_app;
};

} // namespace hv
