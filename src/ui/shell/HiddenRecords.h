#pragma once

#include "base/Property.h"
#include "generation/GenerationRecord.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace hv {

class Settings;
using StringSet = QSet<QString>;

// The two hide lists of the task page and the release records page. Hiding never deletes a record
// or a job: the lists only filter what those pages and the task badges show, and they are the only
// view state that outlives the frame (each is read once here and written whole at every change).
class HiddenRecords : public QObject
{
    Q_OBJECT

    HV_PROPERTY(StringSet, deletedTaskIDs, setDeletedTaskIDs);
    HV_PROPERTY(StringSet, deletedReleaseIDs, setDeletedReleaseIDs);

public:
    static inline const QString hiddenTasksKey = QStringLiteral("deletedGenerationHistoryIDs");
    static inline const QString hiddenReleasesKey = QStringLiteral("deletedReleaseHistoryIDs");

    // A missing or unreadable list reads as empty.
    explicit HiddenRecords(Settings &settings, QObject *parent = nullptr);

    // Adds ids to the generation-record list or, with release, to the release-job list, and stores it.
    void hide(const StringSet &ids, bool release);
    // Brings back every hidden generation record; the stored list goes away.
    void restoreTasks();
    // Brings back those hidden release jobs whose ids are given (the jobs the release pages list).
    void restoreReleases(const StringSet &listedJobIDs);


private:
    void store(bool release);

    Settings &m_settings;
};

} // namespace hv
