// Follows one song of the TXT-folder batch until it is saved, skipped or stopped.
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/RecordStatus.h"

#include <QPointer>

namespace hv {

using namespace std::chrono_literals;

// Polls one record with ten seconds between rounds and mirrors its state into the song list. True
// means saved; false means skipped, stopped, the record is gone or the model was destroyed during
// a wait. Other states keep the loop running.
QCoro::Task<bool> AppModel::monitorAndDownload(qint64 index, QString recordID, QString, QString)
{
    // The model may be destroyed while this coroutine is suspended, so self is tested after each
    // co_await before a member is touched.
    QPointer self(this);
    if (updateRecord(recordID, [this](GenerationRecord &r) {
            r.workflow = true;
            r.dailyStyle = m_style; // a resubmission goes out with the batch's arrangement
            if (!r.processingStartedAt)
                r.processingStartedAt = clock().now();
        }))
        saveGenerationRecords();

    for (;;) {
        if (m_stopRequested) {
            if (updateRecord(recordID, [](GenerationRecord &r) {
                    r.status = RecordStatus::stopped;
                    r.error.reset();
                    r.finishedAt = clock().now();
                }))
                saveGenerationRecords();
            co_return false;
        }
        co_await syncRecord(recordID);
        if (!self)
            co_return false;
        const GenerationRecord *record = recordByID(recordID);
        if (!record)
            co_return false;
        // Copied out before setSongs runs, so nothing below depends on the pointer into the record
        // list. value(0) gives an empty string when there is no file.
        const QString status = record->status;
        const QString firstFile = record->audioFiles.value(0);
        // The list may have been replaced meanwhile; never write outside it.
        if (index >= 0 && index < m_songs.size()) {
            QList<SongItem> songs = m_songs;
            songs[index].status = status;
            if (status == RecordStatus::succeeded)
                songs[index].localFile = firstFile;
            setSongs(songs);
        }
        if (status == RecordStatus::succeeded)
            co_return true;
        if (status == RecordStatus::skipped || status == RecordStatus::stopped)
            co_return false;
        co_await clock().sleep(10s);
        if (!self)
            co_return false;
    }
}

} // namespace hv
