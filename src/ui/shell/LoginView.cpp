/*
 * Builds the sign-in form and ties it to the application model in both directions. Typing goes
 * into the model through bind(), model changes come back to the fields and the status line, and
 * the buttons and the Return key start the model's login calls. The registration link opens an
 * address derived from a setting, which siteURL() reduces to an https root before it is shown or
 * opened.
 */
#include "ui/shell/LoginView.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "ui/shell/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

namespace {

const QString defaultSite = QStringLiteral("https://halvora.app");

QLabel *textLine(const QString &text, const QFont &font, const char *role)
{
    // The label starts without a parent; the view takes ownership once the layout holding it joins
    // the view's own layout.
    auto *label = new QLabel(text);
    // Plain text stops QLabel from detecting and rendering markup in the string.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setRole(label, role);
    return label;
}

// Keeps a field and a model property in step without echoing the field's own edits back.
void bind(QLineEdit *field, AppModel &app, const QString &(AppModel::*getter)() const,
          void (AppModel::*setter)(const QString &), void (AppModel::*changed)())
{
    field->setText((app.*getter)());
    // textEdited fires for the user's edits but not for setText(), so an update from the model
    // does not come back as a new edit.
    QObject::connect(field, &QLineEdit::textEdited, &app, [&app, setter](const QString &text) { (app.*setter)(text); });
    QObject::connect(&app, changed, field, [field, &app, getter] {
        // A keystroke returns here through the model's change signal with the text already equal.
        // Setting it again would move the cursor to the end and clear the undo history in the
        // middle of typing.
        if (field->text() != (app.*getter)())
            field->setText((app.*getter)());
    });
}

// Tooltips guess the text format on their own; service text must show as the characters it is.
QString plainToolTip(const QString &text)
{
    // Wrapping an empty string would give a non-empty tooltip, so it is passed through and no
    // tooltip appears.
    if (text.isEmpty())
        return text;
    // The outer tag makes Qt treat the tooltip as rich text, and the escaping makes the message
    // literal: "<b>" becomes "&lt;b&gt;" and shows as typed. pre-wrap keeps line breaks and
    // repeated spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

QUrl LoginView::siteURL(const Settings &settings)
{
    // The slash gives the fallback the same root form as the URL built below.
    const QUrl fallback(defaultSite + u'/');
    // Strict mode makes malformed input invalid, where the default mode would try to repair it.
    QUrl url(settings.string(QStringLiteral("serviceSiteURL"), defaultSite).trimmed(),
             QUrl::StrictMode);
    // A setting with another scheme, no host, or a user name or password in it is replaced as a
    // whole by the default site, not repaired.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return fallback;
    // Starting from an empty URL carries over just host and port. A setting with port 8443, path
    // "/join" and a query keeps its host and 8443 but ends in "/". An unset port reads as -1, and
    // setPort(-1) leaves it unset.
    QUrl root;
    root.setScheme(QStringLiteral("https"));
    root.setHost(url.host());
    root.setPort(url.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

QString LoginView::registrationTitle(const QUrl &site)
{
    // host() leaves out scheme and port, so a custom port does not show in the title.
    return QStringLiteral("没有账号？前往 ") + site.host() + QStringLiteral(" 注册");
}

LoginView::LoginView(AppModel &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("hvLoginView"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(viewWidth, viewHeight);

    auto *l = new QVBoxLayout(this);
    // The margins leave 440 - 2 * 32 = 376 pixels of width for the content.
    l->setContentsMargins(32, 32, 32, 32);
    l->setSpacing(16);

    QLabel *title = textLine(QStringLiteral("澜禾音乐"), textFont(TextStyle::LargeTitle, QFont::Bold), "ink");
    QLabel *subtitle = textLine(QStringLiteral("使用澜禾网站账号登录"), textFont(TextStyle::Body), "muted");
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(subtitle);
    l->addLayout(heading);

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("邮箱账号"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // The field starts with the model's current address, so text entered earlier reappears when
    // the view is rebuilt.
    bind(m_email, m_app, &AppModel::loginEmail, &AppModel::setLoginEmail, &AppModel::loginEmailChanged);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("登录密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    bind(m_password, m_app, &AppModel::loginPassword, &AppModel::setLoginPassword, &AppModel::loginPasswordChanged);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(m_email);
    fields->addWidget(m_password);
    l->addLayout(fields);

    m_login = new QPushButton(QStringLiteral("登录"));
    m_login->setObjectName(QStringLiteral("login"));
    m_login->setDefault(true);
    setRole(m_login, "primary");
    m_restore = new QPushButton(QStringLiteral("使用已保存登录"));
    m_restore->setObjectName(QStringLiteral("restore"));
    for (QPushButton *b : {m_login, m_restore}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Equal stretch factors share the row evenly: (376 - 10) / 2 = 183 pixels each, as long as
    // both captions fit.
    buttons->addWidget(m_login, 1);
    buttons->addWidget(m_restore, 1);
    l->addLayout(buttons);

    // Return submits from either field: the password field's own action, and the default button's
    // for the address field.
    connect(m_password, &QLineEdit::returnPressed, &m_app, [this] { detach(m_app.login(), "login"); });
    connect(m_email, &QLineEdit::returnPressed, &m_app, [this] { detach(m_app.login(), "login"); });
    connect(m_login, &QPushButton::clicked, &m_app, [this] { detach(m_app.login(), "login"); });
    connect(m_restore, &QPushButton::clicked, &m_app, [this] { detach(m_app.restoreSavedLogin(), "restoreSavedLogin"); });

    auto *notes = new QVBoxLayout;
    notes->setSpacing(8);
    QLabel *note = textLine(QStringLiteral("更新测试版后，可通过系统钥匙串恢复登录，无需重复输入账号密码。"),
                            textFont(TextStyle::Caption), "muted");
    note->setWordWrap(true);
    notes->addWidget(note);

    // Service errors reach this line: plain text, wrapped within a fixed two-line box so the view
    // keeps its size whatever the message.
    m_status = textLine(m_app.balanceText(), textFont(TextStyle::Subheadline), "muted");
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines plus 2 spare pixels: a line spacing of 18 gives a height of 38.
    m_status->setFixedHeight(QFontMetrics(m_status->font()).lineSpacing() * 2 + 2);
    // The fixed box can cut off a long message, so the tooltip carries the whole text. Text and
    // tooltip are set here once because the signal below reports later changes only.
    m_status->setToolTip(plainToolTip(m_app.balanceText()));
    connect(&m_app, &AppModel::balanceTextChanged, m_status, [this] {
        m_status->setText(m_app.balanceText());
        m_status->setToolTip(plainToolTip(m_app.balanceText()));
    });
    notes->addWidget(m_status);
    l->addLayout(notes);

    // The setting is read once, when the view is built. The button's title and its click use this
    // same value, so the host shown is the host opened.
    const QUrl site = siteURL(m_app.settings());
    m_register = new QPushButton(registrationTitle(site));
    m_register->setObjectName(QStringLiteral("register"));
    m_register->setCursor(Qt::PointingHandCursor);
    m_register->setFlat(true);
    // The link can be reached with Tab, but clicking it does not take the focus from a field being
    // filled in.
    m_register->setFocusPolicy(Qt::TabFocus);
    setRole(m_register, "link");
    // site is a local variable, so the lambda keeps its own copy for clicks that come after the
    // constructor returns.
    connect(m_register, &QPushButton::clicked, this, [site] { QDesktopServices::openUrl(site); });
    l->addWidget(m_register, 0, Qt::AlignLeft);
    l->addStretch(1);
}

} // namespace hv
