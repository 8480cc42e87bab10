/*
 * Orders new themes from a small form and follows the runs by polling the service. While the box
 * is shown, poll() repeats refresh(), which takes the price, categories, runs and balance from one
 * answer. generate() stores the order, sends it and then refreshes. m_price, m_busy, m_submitting
 * and m_count decide through canGenerate() whether the button works, and showState() brings the
 * widgets in line after a change. The box can be destroyed while a coroutine is suspended, so each
 * one checks its QPointer before touching members again.
 */
#include "ui/creation/ThemeGenerationControls.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QUuid>
#include <QVBoxLayout>

namespace hv {

namespace {

const QString defaultCategory = QStringLiteral("情感语录");
constexpr std::chrono::seconds pollInterval{5};

// Text, a missing value or a fraction gives 0: 12 stays 12, while 12.5 and "12" become 0.
qint64 integerOr0(const QJsonValue &value)
{
    const double d = value.toDouble();
    return value.isDouble() && d == std::floor(d) ? qint64(d) : 0;
}

// All or nothing: a single entry that is not a string rejects the whole list. An empty array is a
// valid, empty list and differs from nullopt.
std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

} // namespace

// One entry per account, so an order left pending under one login is not picked up by another.
QString ThemeGenerationControls::pendingKey(const QString &email)
{
    return QStringLiteral("pendingThemeRequest:") + email;
}

// A status not known here is shown as the service sent it.
QString ThemeGenerationControls::runStatusText(const QString &status)
{
    if (status == u"queued")
        return QStringLiteral("排队中");
    if (status == u"running")
        return QStringLiteral("生成中");
    if (status == u"completed")
        return QStringLiteral("已完成");
    if (status == u"failed")
        return QStringLiteral("失败，积分已退回");
    return status;
}

ThemeGenerationControls::ThemeGenerationControls(AppModel &app, QWidget *parent)
    : QWidget(parent), m_app(app), m_countField(darkInput(new QLineEdit)), m_categoryPicker(new QComboBox),
      m_generate(new QPushButton(QStringLiteral("生成主题"))),
      m_priceLine(plainLabel(QString(), textFont(TextStyle::Caption), "muted")),
      m_messageLine(plainLabel(QString(), textFont(TextStyle::Caption), "muted"))
{
    setObjectName(QStringLiteral("themeGeneration"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("生成数量"), textFont(TextStyle::Subheadline), "ink"));
    // A plain field, not a spin box: any whole number is held, and the button judges the range.
    m_countField->setObjectName(QStringLiteral("themeCount"));
    m_countField->setPlaceholderText(QStringLiteral("条数"));
    m_countField->setFixedWidth(100);
    m_countField->setText(QLocale().toString(m_count));
    connect(m_countField, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        // Read in the same locale that wrote the starting text, so group separators are
        // understood.
        const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok) {
            m_count = value;
            showState();
        }
    });
    row->addWidget(m_countField);
    row->addWidget(plainLabel(QStringLiteral("品类"), textFont(TextStyle::Subheadline), "muted"));
    m_categoryPicker->setObjectName(QStringLiteral("themeCategory"));
    m_categoryPicker->setMinimumWidth(140);
    connect(m_categoryPicker, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_category = text;
        showState();
    });
    row->addWidget(m_categoryPicker);
    m_generate->setObjectName(QStringLiteral("generateThemes"));
    setRole(m_generate, "primary");
    connect(m_generate, &QPushButton::clicked, this, [this] { detach(generate(), "generateThemes"); });
    row->addWidget(m_generate);
    row->addStretch(1);
    l->addLayout(row);
    m_priceLine->setObjectName(QStringLiteral("themePrice"));
    l->addWidget(m_priceLine);
    m_messageLine->setObjectName(QStringLiteral("themeMessage"));
    m_messageLine->setWordWrap(true);
    l->addWidget(m_messageLine);
    showCategories();
    showState();
}

ThemeGenerationControls::~ThemeGenerationControls() { stopPolling(); }

// Without a price from refresh() nothing can be ordered. Both ends of the range, 1 and
// maximumCount, are allowed.
bool ThemeGenerationControls::canGenerate() const
{
    return m_price && !m_busy && !m_submitting && m_count >= 1 && m_count <= maximumCount;
}

void ThemeGenerationControls::showState()
{
    m_generate->setEnabled(canGenerate());
    m_priceLine->setVisible(m_price.has_value());
    if (m_price) {
        // The count may be any number typed, so it is clamped to keep the product bounded. At 5
        // points each, 20 themes show 100, and a count of -3 shows 0.
        const qint64 total = *m_price * std::clamp<qint64>(m_count, 0, maximumCount);
        m_priceLine->setText(QStringLiteral("每条 %1 积分 · 本次共需 %2 积分").arg(*m_price).arg(total));
    }
    m_messageLine->setVisible(!m_message.isEmpty());
    m_messageLine->setText(m_message);
}

void ThemeGenerationControls::showCategories()
{
    // Without the blocker, clear() would report an empty text and the handler would overwrite
    // m_category before it is selected again below.
    const QSignalBlocker block(m_categoryPicker);
    m_categoryPicker->clear();
    m_categoryPicker->addItems(m_categories);
    m_categoryPicker->setCurrentIndex(int(m_categories.indexOf(m_category)));
}

void ThemeGenerationControls::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || (m_polling.isValid() && !m_polling.isCancelled()))
        return;
    // A cancelled token stays cancelled, so each start needs a new one. An older loop still
    // waiting for an answer holds its own token and ends, even when the box is shown again
    // meanwhile.
    m_polling = CancelToken::create();
    detach(poll(m_polling), "themeStatusPolling");
}

void ThemeGenerationControls::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window still shows the box; only leaving the page stops the polling.
    if (!event->spontaneous())
        stopPolling();
}

void ThemeGenerationControls::stopPolling()
{
    // Before the first showing there is no token to cancel.
    if (m_polling.isValid())
        m_polling.cancel();
}

// Ends when the token is cancelled, the user is signed out or the box is gone. A failed request
// only puts its error in the message line, and the loop goes on.
QCoro::Task<> ThemeGenerationControls::poll(CancelToken token)
{
    QPointer self(this);
    AppModel &app = m_app;
    while (!token.isCancelled() && app.isAuthenticated()) {
        try {
            co_await refresh();
        } catch (...) {
            if (!self || token.isCancelled())
                co_return;
            m_message = AppModel::publicText(errorText(std::current_exception()));
            showState();
        }
        if (!self || token.isCancelled())
            co_return;
        // The wait starts after the answer or the failure, so this loop has one request under way
        // at a time and a failing service is not asked again at once.
        co_await clock().sleep(pollInterval, token);
        if (!self)
            co_return;
    }
}

// Errors from the request pass to the caller; poll() and generate() both catch them.
QCoro::Task<> ThemeGenerationControls::refresh()
{
    QPointer self(this);
    AppModel &app = m_app;
    const QString token = app.apiKey();
    const QJsonObject answer = co_await app.themeRequest(QStringLiteral("/v1/workflow/inspirations/status"));
    // The answer belongs to another session, or the box is gone.
    if (!self || app.apiKey() != token)
        co_return;

    const QJsonValue price = answer.value(u"price_per_theme");
    // Only a whole number is taken as a price. For 5.5 or a missing value there is none, which
    // hides the price line and disables the button.
    m_price = price.isDouble() && price.toDouble() == std::floor(price.toDouble()) ? std::optional(qint64(price.toDouble()))
                                                                                   : std::nullopt;
    m_categories = textList(answer.value(u"categories")).value_or(QStringList{defaultCategory});
    // The user's choice survives each poll as long as the service still lists it; otherwise the
    // first listed category takes its place.
    if (!m_categories.contains(m_category))
        m_category = m_categories.isEmpty() ? defaultCategory : m_categories.first();
    showCategories();

    QList<QJsonObject> runs;
    if (answer.value(u"runs").isArray()) {
        for (const QJsonValue &v : answer.value(u"runs").toArray())
            if (v.isObject())
                runs.append(v.toObject());
    }
    const auto active = [](const QJsonObject &run) {
        const QString status = run.value(u"status").toString();
        return status == u"queued" || status == u"running";
    };
    // A queued or running run is shown ahead of the first in the list: for completed followed by
    // running, the running one is shown.
    const auto activeRun = std::find_if(runs.cbegin(), runs.cend(), active);
    std::optional<QJsonObject> shown;
    if (activeRun != runs.cend())
        shown = *activeRun;
    else if (!runs.isEmpty())
        shown = runs.first();

    // The old value is kept to notice the moment the last active run ends, when the inspirations
    // are loaded again, once and not at every poll.
    const bool wasBusy = m_busy;
    m_busy = activeRun != runs.cend();
    if (shown) {
        // The service's error text is shown as it is sent, always as plain text.
        m_message = runStatusText(shown->value(u"status").toString()) +
                    QStringLiteral(" · %1/%2 条").arg(integerOr0(shown->value(u"accepted"))).arg(integerOr0(shown->value(u"target")));
        const QString error = shown->value(u"error").toString();
        if (!error.isEmpty())
            m_message += QStringLiteral(" · ") + error;
    }
    app.setBalanceText(QStringLiteral("可用积分：%1").arg(integerOr0(answer.value(u"balance"))));
    showState();
    if (wasBusy && !m_busy)
        app.loadInspirations(false);
}

QCoro::Task<> ThemeGenerationControls::generate()
{
    if (!canGenerate())
        co_return;
    QPointer self(this);
    AppModel &app = m_app;
    // Set before the first suspension, so another click meanwhile is turned away by canGenerate().
    m_submitting = true;
    showState();

    const QString key = pendingKey(app.loginEmail());
    // Tells whether a stored entry is for this same order. 20 themes of 情感语录 give 20:情感语录;
    // repeating them reuses the stored id, while another count or category gets a new one.
    const QString fingerprint = QString::number(m_count) + u':' + m_category;
    // The order is written down before it is sent, so a lost answer is re-sent under the same id.
    // An entry without an id counts as none.
    Settings settings;
    StringMap entry = settings.stringMap(key).value_or(StringMap());
    if (entry.value(QStringLiteral("fingerprint")) != fingerprint || entry.value(QStringLiteral("id")).isEmpty())
        entry = StringMap{{QStringLiteral("fingerprint"), fingerprint},
                          {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}};
    settings.setStringMap(key, entry);
    settings.sync();

    const QJsonObject body{{QStringLiteral("count"), m_count},
                           {QStringLiteral("categories"), QJsonArray{m_category}},
                           {QStringLiteral("request_id"), entry.value(QStringLiteral("id"))},
                           {QStringLiteral("expected_unit_price"), *m_price}};
    try {
        co_await app.themeRequest(QStringLiteral("/v1/workflow/inspirations/generate"), body);
    } catch (...) {
        if (!self)
            co_return;
        // The stored entry is left in place here, so pressing the button again with the same count
        // and category sends the same request id.
        m_message = AppModel::publicText(errorText(std::current_exception()));
        m_submitting = false;
        showState();
        co_return;
    }
    // Accepted: the entry goes even when the box has gone meanwhile.
    Settings().remove(key);
    if (!self)
        co_return;
    // The order is already accepted, so a failure from here on only changes the message.
    try {
        co_await refresh();
        // A run that is over by now was perhaps never seen as active, and then refresh() would not
        // load the inspirations itself.
        if (self && !m_busy)
            app.loadInspirations(false);
    } catch (...) {
        if (self)
            m_message = AppModel::publicText(errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared only after refresh(), so the button does not come back between the acceptance and
    // the first look at the new run.
    m_submitting = false;
    showState();
}

} // namespace hv
