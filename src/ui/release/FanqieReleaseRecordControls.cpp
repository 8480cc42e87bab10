/*
 * Shows the manual controls for one upload job: release marks, the official work ID and its
 * status, cover, package and draft recheck. The constructor picks the widgets from a copy of the
 * job, and refreshEnabled then only switches them on and off as the manager starts and stops
 * working. Most clicks go through afterClick, which passes the job copy and a change to the
 * manager once the click has been handled. The draft recheck asks first and decides on the stored
 * job instead of the copy.
 */
#include "ui/release/FanqieReleaseRecordControls.h"

#include "release/model/FanqieUploadManager.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv {

namespace {

// One opener shared by all instances, created at first use. It is returned by reference so that
// setOpener can replace it.
FanqieReleaseRecordControls::Opener &opener()
{
    static FanqieReleaseRecordControls::Opener open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return open;
}

const QStringList &recheckStates()
{
    static const QStringList states{QStringLiteral("待核对"), QStringLiteral("需在 Chrome 上传")};
    return states;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void FanqieReleaseRecordControls::setOpener(Opener open)
{
    // An empty function brings back the desktop's own handler, so opener never holds an empty one
    // that would throw when called.
    opener() = open ? std::move(open) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

const QStringList &FanqieReleaseRecordControls::officialStatuses()
{
    static const QStringList statuses{QStringLiteral("等待授权"), QStringLiteral("审核中"), QStringLiteral("已上架"),
                                      QStringLiteral("未通过"), QStringLiteral("已下架")};
    return statuses;
}

// Returns the absolute path if the file may be previewed, else an empty string. "cover.PNG" passes
// the suffix test because it is lowercased first; "cover.gif" does not, and a symbolic link is
// refused even if it leads to an image. canRead then looks at the data, so a .png file that fits
// no supported image format is refused as well.
QString FanqieReleaseRecordControls::previewableCover(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (path.isEmpty() || info.isSymLink() || !info.isFile()
        || (suffix != u"jpg" && suffix != u"jpeg" && suffix != u"png"))
        return {};
    QImageReader reader(info.absoluteFilePath());
    return reader.canRead() ? info.absoluteFilePath() : QString();
}

// The job is copied and never updated here, so the choice of widgets below holds for the state at
// construction.
FanqieReleaseRecordControls::FanqieReleaseRecordControls(FanqieUploadManager &manager, FanqieUploadJob job, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_job(std::move(job))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *marks = new QHBoxLayout;
    m_markReleased = new QPushButton(QStringLiteral("标记已发行"), this);
    m_markFailed = new QPushButton(QStringLiteral("记录发行失败"), this);
    connect(m_markReleased, &QPushButton::clicked, this, [this] {
        afterClick([](FanqieUploadManager &m, const FanqieUploadJob &job) { m.markRelease(job, true); });
    });
    connect(m_markFailed, &QPushButton::clicked, this, [this] {
        afterClick([](FanqieUploadManager &m, const FanqieUploadJob &job) { m.markRelease(job, false); });
    });
    marks->addWidget(m_markReleased);
    marks->addWidget(m_markFailed);
    marks->addStretch();
    stack->addLayout(marks);

    // A job has either a status menu, once its work ID is known, or a field to bind one. m_bind
    // exists only in the second shape, which is why refreshEnabled tests it.
    if (m_job.officialWorkID) {
        QLabel *id = plainLabel(QStringLiteral("番茄作品 ID：") + *m_job.officialWorkID, this);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(id);
        if (m_job.statusCheckedAt) {
            // Without a recorded source the line starts with the separator, followed by the time.
            QLabel *checked = plainLabel(m_job.statusSource.value_or(QString()) + QStringLiteral(" · ")
                                             + abbreviatedDateTime(*m_job.statusCheckedAt), this);
            checked->setObjectName(QStringLiteral("statusChecked"));
            checked->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 11px;"));
            stack->addWidget(checked);
        }
        auto *status = new QToolButton(this);
        status->setText(QStringLiteral("录入已核对的官网状态"));
        status->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(status);
        for (const QString &state : officialStatuses())
            menu->addAction(state, this, [this, state] {
                // Tested again here because the menu may have been open already when the manager
                // began to work.
                if (m_manager.isWorking() || !m_job.officialWorkID || !officialStatuses().contains(state))
                    return;
                afterClick([state](FanqieUploadManager &m, const FanqieUploadJob &job) {
                    m.applyOfficialStatus(job.id, state, QStringLiteral("用户按官网手动核对"));
                });
            });
        status->setMenu(menu);
        stack->addWidget(status);
        m_workingGuarded.append(status);
    } else {
        auto *bindRow = new QHBoxLayout;
        m_workID = new QLineEdit(this);
        m_workID->setPlaceholderText(QStringLiteral("官网完整作品 ID"));
        m_bind = new QPushButton(QStringLiteral("绑定 ID"), this);
        connect(m_workID, &QLineEdit::textChanged, this, &FanqieReleaseRecordControls::refreshEnabled);
        connect(m_bind, &QPushButton::clicked, this, [this] {
            // The text is read during the click and carried along, since the field may be gone by
            // the time the change runs.
            afterClick([typed = m_workID->text()](FanqieUploadManager &m, const FanqieUploadJob &job) {
                m.bindOfficialWork(job, typed);
            });
        });
        bindRow->addWidget(m_workID);
        bindRow->addWidget(m_bind);
        stack->addLayout(bindRow);
    }

    auto *files = new QHBoxLayout;
    // The preview button is left out of m_workingGuarded: it changes nothing in the job and stays
    // usable while the manager works.
    if (m_job.preparedCoverPath) {
        auto *preview = new QPushButton(QStringLiteral("预览发行封面"), this);
        connect(preview, &QPushButton::clicked, this, [this] {
            // The path comes from the jobs file: only a real image file is handed to the desktop.
            if (const QString path = previewableCover(m_job.preparedCoverPath.value_or(QString())); !path.isEmpty())
                opener()(QUrl::fromLocalFile(path));
        });
        files->addWidget(preview);
    }
    // Decided once from the copied state; a job in any other state gets no cover button at all.
    if (FanqieUploadJob::uploadableStates().contains(m_job.state)) {
        auto *cover = new QPushButton(QStringLiteral("选择本首封面"), this);
        connect(cover, &QPushButton::clicked, this, [this] {
            afterClick([](FanqieUploadManager &m, const FanqieUploadJob &job) { m.chooseSongCover(job); });
        });
        files->addWidget(cover);
        m_workingGuarded.append(cover);
    }
    files->addStretch();
    stack->addLayout(files);

    auto *package = new QHBoxLayout;
    auto *exportPackage = new QPushButton(QStringLiteral("准备 Chrome 发行资料包"), this);
    connect(exportPackage, &QPushButton::clicked, this, [this] {
        afterClick([](FanqieUploadManager &m, const FanqieUploadJob &job) { m.exportReleasePackage(job); });
    });
    package->addWidget(exportPackage);
    m_workingGuarded.append(exportPackage);
    // Offered only in the two recheck states and without a work ID. confirmDraftReset tests both
    // conditions again before it changes anything.
    if (recheckStates().contains(m_job.state) && !m_job.officialWorkID) {
        auto *recheck = new QPushButton(QStringLiteral("核对草稿后重新准备"), this);
        connect(recheck, &QPushButton::clicked, this, &FanqieReleaseRecordControls::confirmDraftReset);
        package->addWidget(recheck);
        m_workingGuarded.append(recheck);
    }
    package->addStretch();
    stack->addLayout(package);

    connect(&m_manager, &FanqieUploadManager::isWorkingChanged, this, &FanqieReleaseRecordControls::refreshEnabled);
    // The signal reports later changes only, so the first state is set here, after all the widgets
    // exist.
    refreshEnabled();
}

void FanqieReleaseRecordControls::refreshEnabled()
{
    const bool working = m_manager.isWorking();
    // Either the user's mark or the job's state counts as released. A job in state "审核中" without a
    // mark has both mark buttons disabled, while one in another state that was recorded as failed
    // keeps both, so the mark can still be changed.
    const bool released = m_job.releaseMark == FanqieUploadJob::releasedMark
                       || QStringList{QStringLiteral("已提交"), QStringLiteral("审核中"), QStringLiteral("已上架")}.contains(m_job.state);
    m_markReleased->setEnabled(!working && !released);
    m_markFailed->setEnabled(!working && !released);
    // Also runs on each edit of the ID field, so binding is possible only with some text in it.
    if (m_bind)
        m_bind->setEnabled(!working && !m_workID->text().isEmpty());
    for (QWidget *w : m_workingGuarded)
        w->setEnabled(!working);
}

// Puts the change off until the current event is done, because it may lead to these controls being
// remade while their button is still handling the click. The closure copies the job and the change
// and does not hold this, so it does not need the controls to exist when it runs.
void FanqieReleaseRecordControls::afterClick(const std::function<void(FanqieUploadManager &, const FanqieUploadJob &)> &change)
{
    afterThisEvent(&m_manager, [manager = &m_manager, job = m_job, change] { change(*manager, job); });
}

void FanqieReleaseRecordControls::confirmDraftReset()
{
    // A second click while the alert is open does nothing.
    if (m_confirm)
        return;
    // The alert belongs to the window, not to these controls: a change of the job while it is open
    // remakes the controls and must not take the alert with them.
    m_confirm = new QMessageBox(QMessageBox::Warning, QString(),
                                QStringLiteral("请确认官网没有这首歌的作品记录，且对应未完成草稿已清理。"), QMessageBox::NoButton,
                                window());
    m_confirm->setTextFormat(Qt::PlainText);
    m_confirm->setInformativeText(QStringLiteral("若官网已有作品，请绑定作品 ID，避免重复上传。"));
    QPushButton *reset = m_confirm->addButton(QStringLiteral("已核对，重新准备"), QMessageBox::AcceptRole);
    m_confirm->addButton(QStringLiteral("保留当前状态"), QMessageBox::RejectRole);
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    FanqieUploadManager *manager = &m_manager;
    // The manager is the receiver and the closure holds only its pointer, the job ID and the
    // button, so the answer still counts after these controls are gone. Any choice other than the
    // reset button leaves the job unchanged.
    connect(m_confirm, &QMessageBox::buttonClicked, manager, [manager, id = m_job.id, reset](QAbstractButton *button) {
        if (button != reset)
            return;
        afterThisEvent(manager, [manager, id] {
            // The stored job decides: a work ID bound while the alert was open keeps the job where it is.
            const FanqieUploadJob *stored = manager->jobStore().find(id);
            // The conditions that offered the button are tested again on the stored job, and the
            // job must still exist with the manager idle. If one fails, the confirmation has no
            // effect.
            if (manager->isWorking() || !stored || stored->officialWorkID || !recheckStates().contains(stored->state))
                return;
            // Puts the job back into the waiting state, with a note that the user has checked the
            // site and cleared the draft.
            manager->update(id, QStringLiteral("待上传"), QStringLiteral("已由用户核对官网无该作品、清理对应草稿，可重新预检上传"));
        });
    });
    presentSheet(m_confirm);
}

} // namespace hv
