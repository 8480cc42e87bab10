#pragma once

#include "release/model/FanqieUploadJob.h"
#include "ui/shell/ViewPieces.h"

#include <QSet>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace hv {

class FanqieReleaseRecordControls;
class FanqieUploadManager;
class PageState;

// One job of the release records page: title row with its tick and status, the record group, the
// detail and the actions. A job that changes is shown again in the same card; only the record
// controls of an open group are made anew, as they hold the job they were made from.
class ReleaseJobCard : public Surface
{
    Q_OBJECT
public:
    // The ids of the jobs whose record group is open, shared by the page's cards as they come and go.
    ReleaseJobCard(FanqieUploadManager &manager, PageState &state, QSet<QString> &expanded, const FanqieUploadJob &job,
                   QWidget *parent = nullptr);

    const QString &jobID() const { return m_job.id; }
    void showJob(const FanqieUploadJob &job);
    // The tick and the enabled actions, after the selection or the manager's work changed.
    void refreshState();

private:
    void refreshGroup();

    FanqieUploadManager &m_manager;
    PageState &m_state;
    QSet<QString> &m_expanded;
    FanqieUploadJob m_job;
    QCheckBox *m_tick;
    QLabel *m_title;
    QLabel *m_status;
    QToolButton *m_disclosure;
    FanqieReleaseRecordControls *m_controls = nullptr;
    QLabel *m_detail;
    QPushButton *m_retry;
    QPushButton *m_assign;
    QPushButton *m_lyrics;
    QPushButton *m_cancel;
};

} // namespace hv
