#pragma once

#include "release/model/FanqieUploadJob.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace hv {

class FanqieUploadManager;

// The corrections of one release job inside its record row: marks, the official work ID and status,
// the cover preview and the re-check of an unfinished draft. Everything goes through the manager;
// the controls hold the job as the row was built and are rebuilt when the jobs change.
class FanqieReleaseRecordControls : public QWidget
{
    Q_OBJECT
public:
    FanqieReleaseRecordControls(FanqieUploadManager &manager, FanqieUploadJob job, QWidget *parent = nullptr);

    // Opens a file with the desktop's default application; tests replace it.
    using Opener = std::function<void(const QUrl &)>;
    static void setOpener(Opener opener);

    static const QStringList &officialStatuses();
    // The file "预览发行封面" may open: an existing regular file (no link) ending .jpg, .jpeg or .png
    // that reads as an image; empty otherwise.
    static QString previewableCover(const QString &path);

private:
    void refreshEnabled();
    void confirmDraftReset();
    // Hands the job as these controls show it to the change once the click is over: the change
    // remakes the controls, the pressed button or menu included.
    void afterClick(const std::function<void(FanqieUploadManager &, const FanqieUploadJob &)> &change);

    FanqieUploadManager &m_manager;
    const FanqieUploadJob m_job;
    QList<QWidget *> m_workingGuarded;
    QPushButton *m_markReleased = nullptr;
    QPushButton *m_markFailed = nullptr;
    QLineEdit *m_workID = nullptr;
    QPushButton *m_bind = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace hv
