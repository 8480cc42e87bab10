#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hv {

class AppModel;
class Settings;

// The sign-in screen of the main window. It holds no state: the fields are bound to the model's
// loginEmail and loginPassword, the buttons call login() and restoreSavedLogin(), and the status
// line shows balanceText.
class LoginView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int viewWidth = 440;
    static constexpr int viewHeight = 440;

    explicit LoginView(AppModel &app, QWidget *parent = nullptr);

    // The service's public web site (setting "serviceSiteURL"): its root page over https.
    static QUrl siteURL(const Settings &settings);
    static QString registrationTitle(const QUrl &site);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *statusLine() const { return m_status; }
    QPushButton *registrationLink() const { return m_register; }

private:
    AppModel &m_app;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QPushButton *m_login;
    QPushButton *m_restore;
    QLabel *m_status;
    QPushButton *m_register;
};

} // namespace hv
