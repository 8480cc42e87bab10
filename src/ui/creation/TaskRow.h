#pragma once

#include "generation/GenerationRecord.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hv {

struct PageContext;

// One audio version of a record: its saved file and its audio URL, either possibly empty.
struct RecordVersion
{
    QString local;
    QString remote;
    // What the play button plays: the saved file, else the audio URL.
    QString playPath() const { return local.isEmpty() ? remote : local; }
};

// The versions of a record: as many as the longer of its audio URLs and its saved files.
QList<RecordVersion> recordVersions(const GenerationRecord &record);
// The service's job id once submitted, else the record's id.
QString jobKey(const GenerationRecord &record);

// One generation record as its follower sees it: title, job key and status, the progress before
// submission, the four stage chips, notes, the versions group with a card per version, and the
// record's actions. A changed record is shown again in the same row: only the parts whose content
// changed are made anew. The play labels follow the model by themselves.
class TaskRow : public QWidget
{
    Q_OBJECT
public:
    TaskRow(const PageContext &context, const GenerationRecord &record, bool expanded, QWidget *parent = nullptr);

    // Shows the record again; false for another record's, which this row cannot show.
    bool showRecord(const GenerationRecord &record);

    // A height close to what a row of this record takes, for rows not made yet.
    static int estimatedHeight(const GenerationRecord &record, bool expanded);

signals:
    void expandedChanged(const QString &recordID, bool expanded);

private:
    // The row's parts, top to bottom; a part the record does not show has no widget.
    enum Part { Header, Progress, Stages, Cleared, Error, Versions, Actions, PartCount };
    QString partKey(Part part) const;
    QWidget *makePart(Part part);
    void showParts();
    QWidget *header();
    void showStatus();
    QWidget *stages();
    QWidget *versions();
    QWidget *versionCard(int index, const RecordVersion &version);
    QWidget *actions();
    void updatePlayLabels();

    const PageContext &m_context;
    GenerationRecord m_record;
    bool m_expanded;
    QWidget *m_parts[PartCount] = {};
    QString m_keys[PartCount]; // what each part shows, to tell the parts that changed
    QList<QPair<QPushButton *, QString>> m_playButtons;
    QLabel *m_status = nullptr; // in the header
};

// The hand-off to the library: a fresh scan, every local version of the record added to the library
// selection, then the library page.
void releaseInLibrary(const PageContext &context, const QString &recordID);

} // namespace hv
