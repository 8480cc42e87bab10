#pragma once

#include "release/model/FanqieAccount.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>


class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace hv {

class AppModel;
class FanqieUploadManager;

// The musician capture page "artists": the local release accounts and, for the current one, the
// musician identities collected from the release site. It lays out its own columns and fills the
// page area without the page scroll.
class FanqieArtistCapturePage : public QWidget
{
    Q_OBJECT
public:
    FanqieArtistCapturePage(AppModel &app, FanqieUploadManager &manager, QWidget *parent = nullptr);

    // The copy of the account awaiting the deletion alert, if any.
    const std::optional<FanqieAccount> &accountToDelete() const { return m_accountToDelete; }
    // The release settings sheet while "发行设置" shows it.
    QDialog *settingsSheet() const { return m_settingsSheet; }

private:
    void rebuildAccounts();
    void rebuildMusicians();
    void refresh();
    void askToDelete();

    AppModel &m_app;
    FanqieUploadManager &m_manager;
    std::optional<FanqieAccount> m_accountToDelete;
    QVBoxLayout *m_accountRows = nullptr;
    QVBoxLayout *m_musicianRows = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_loginStatus = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_label = nullptr;
    QList<QWidget *> m_workGuarded;
    QPushButton *m_delete = nullptr;
    QPointer<QDialog> m_settingsSheet;
};

} // namespace hv
