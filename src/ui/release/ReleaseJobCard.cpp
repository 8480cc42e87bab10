/*
 * Builds the widgets of one job card once and fills them again whenever the job is shown anew.
 * showJob keeps a copy of the job, writes the texts, then lets refreshGroup and refreshState bring
 * the record group, tick and buttons in line. The tick and the open group live outside the card,
 * in the page state and the shared id set, so a new card for the same job shows them as they were.
 * The buttons hand their work to the manager with a copy of the job.
 */
#include "ui/release/ReleaseJobCard.h"

#include "release/model/FanqieUploadManager.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/release/ReleaseRecordRules.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace hv {

namespace {

const char *toneRole(ReleaseRecords::Tone tone)
{
    switch (tone) {
    case ReleaseRecords::Tone::Mint:
        return "mint";
    case ReleaseRecords::Tone::Orange:
        return "orange";
    case ReleaseRecords::Tone::Muted:
        break;
    }
    return "muted";
}

// Versions are stored from 0 and shown from 1: a job with version 0 reads "版本 1".
QString versionText(const FanqieUploadJob &job) { return QString::number(job.version + 1); }

} // namespace

// The manager, the state and the id set are held by reference and must outlive the card; the job
// is copied.
ReleaseJobCard::ReleaseJobCard(FanqieUploadManager &manager, PageState &state, QSet<QString> &expanded,
                               const FanqieUploadJob &job, QWidget *parent)
    : Surface(parent), m_manager(manager), m_state(state), m_expanded(expanded), m_job(job)
{
    content()->setContentsMargins(15, 15, 15, 15);
    content()->setSpacing(10);

    auto *title = new QHBoxLayout;
    m_tick = new QCheckBox;
    m_tick->setObjectName(QStringLiteral("select"));
    connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
        // The selection is changed in a local set and handed back whole, so the change goes
        // through the page state's setter.
        StringSet ids = m_state.selectedReleaseIDs();
        on ? void(ids.insert(m_job.id)) : void(ids.remove(m_job.id));
        m_state.setSelectedReleaseIDs(ids);
    });
    title->addWidget(m_tick);
    m_title = plainLabel(QString(), textFont(TextStyle::Headline), "ink");
    m_title->setObjectName(QStringLiteral("jobTitle"));
    title->addWidget(m_title);
    title->addStretch(1);
    m_status = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_status->setObjectName(QStringLiteral("jobStatus"));
    title->addWidget(m_status);
    content()->addLayout(title);

    m_disclosure = new QToolButton;
    m_disclosure->setObjectName(QStringLiteral("recordDisclosure"));
    m_disclosure->setText(QStringLiteral("发行资料与官网核对"));
    m_disclosure->setCheckable(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Set before the connection below, so restoring an open group doesn't run the handler while
    // the card is half built; showJob makes the controls at the end.
    m_disclosure->setChecked(m_expanded.contains(job.id));
    content()->addWidget(m_disclosure);
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool on) {
        on ? void(m_expanded.insert(m_job.id)) : void(m_expanded.remove(m_job.id));
        refreshGroup();
    });

    m_detail = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_detail->setObjectName(QStringLiteral("jobDetail"));
    m_detail->setWordWrap(true);
    content()->addWidget(m_detail);

    auto *actions = new QHBoxLayout;
    m_retry = new QPushButton(QStringLiteral("重试发行"));
    setRole(m_retry, "primary");
    // Each action changes the job this card shows, which may remake the card or take it off the
    // list: it runs once the click is over, on the job as the card showed it.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        m_state.setLibraryMessage(QString());
        // The closure holds the manager and the job, not the card, so it doesn't depend on the
        // card still being there when it runs.
        afterThisEvent(&m_manager, [m = &m_manager, job = m_job] {
            m->setFocusedJobID(job.id);
            // A batch whose set holds just this job's record.
            m->startBatchUpload(QSet<QString>{job.recordID}, std::nullopt);
        });
    });
    actions->addWidget(m_retry);
    m_assign = new QPushButton(QStringLiteral("指定当前音乐人"));
    connect(m_assign, &QPushButton::clicked, this, [this] {
        afterThisEvent(&m_manager, [m = &m_manager, job = m_job] { m->assignCurrentMusician(job); });
    });
    actions->addWidget(m_assign);
    m_lyrics = new QPushButton(QStringLiteral("补充歌词"));
    connect(m_lyrics, &QPushButton::clicked, this, [this] {
        afterThisEvent(&m_manager, [m = &m_manager, job = m_job] { m->chooseLyrics(job); });
    });
    actions->addWidget(m_lyrics);
    m_cancel = new QPushButton(QStringLiteral("取消未开始的发行"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        afterThisEvent(&m_manager, [m = &m_manager, job = m_job] { m->cancelUnstartedRelease(job); });
    });
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    content()->addLayout(actions);

    // Must come last: it fills the widgets made above without checking that they exist.
    showJob(job);
}

void ReleaseJobCard::showJob(const FanqieUploadJob &job)
{
    // Goes first, as refreshGroup and refreshState read m_job and not the parameter.
    m_job = job;
    m_tick->setAccessibleName(QStringLiteral("选择 ") + job.title + QStringLiteral(" 版本 ") + versionText(job));
    m_title->setText(job.title + QStringLiteral(" · 版本 ") + versionText(job));
    const ReleaseRecords::StatusLabel status = ReleaseRecords::statusLabel(job);
    m_status->setText(status.text);
    if (m_status->property("hvRole").toString() != QLatin1String(toneRole(status.tone)))
        setRole(m_status, toneRole(status.tone));
    // A missing name and an empty one both read "待指定"; the optional is dereferenced only when its
    // name is non-empty, so it holds a value there.
    const QString musician = job.musicianName.value_or(QString()).isEmpty() ? QStringLiteral("待指定") : *job.musicianName;
    m_detail->setText(job.detail + QStringLiteral(" · 音乐人：") + musician);
    m_lyrics->setVisible(job.lyrics.isEmpty());
    // The record controls hold the job they were made from: an open group gets new ones.
    if (m_controls)
        discardLater(std::exchange(m_controls, nullptr));
    // m_controls is null by now, so an open group gets controls for the new job and a closed one
    // stays without.
    refreshGroup();
    refreshState();
}

void ReleaseJobCard::refreshState()
{
    {
        // Without the blocker, setChecked would emit toggled and the handler would write the
        // selection back while it is only being shown.
        const QSignalBlocker quiet(m_tick);
        m_tick->setChecked(m_state.selectedReleaseIDs().contains(m_job.id));
    }
    const bool working = m_manager.isWorking();
    const bool uploadable = FanqieUploadJob::uploadableStates().contains(m_job.state);
    m_retry->setEnabled(!working && !m_job.isReleased() && uploadable);
    // Assigning also needs a current artist. With the manager idle, an unreleased job in an
    // uploadable state and an empty artist, retry and cancel are enabled and this one is not.
    m_assign->setEnabled(!m_manager.artist().isEmpty() && !working && uploadable);
    m_cancel->setEnabled(!working && !m_job.isReleased() && uploadable);
}

// Acts only where the id set and m_controls disagree, so calling it again without a change makes
// and discards nothing.
void ReleaseJobCard::refreshGroup()
{
    const bool open = m_expanded.contains(m_job.id);
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // The record controls exist only while the group is open.
    if (open && !m_controls) {
        m_controls = new FanqieReleaseRecordControls(m_manager, m_job);
        // Placed by the disclosure's own position, which keeps the group between it and the
        // detail. The controls are made without a parent here; joining the layout gives them one.
        content()->insertWidget(content()->indexOf(m_disclosure) + 1, m_controls);
    } else if (!open && m_controls) {
        // The exchange clears the member in the same step, so opening the group again makes new
        // controls instead of reaching the discarded ones.
        discardLater(std::exchange(m_controls, nullptr));
    }
}

} // namespace hv
