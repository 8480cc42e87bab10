#pragma once

#include "base/CancelToken.h"

#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hv {

class AppModel;

// The box that orders new themes from the service: count and category, the price line, the state
// of the latest run and the credit balance. It follows the runs every 5 seconds while it is on
// screen and reloads the library's first page when a run ends. An order is kept under
// "pendingThemeRequest:" + the e-mail until it is accepted, so a repeat carries the same request id.
class ThemeGenerationControls : public QWidget
{
    Q_OBJECT
public:
    explicit ThemeGenerationControls(AppModel &app, QWidget *parent = nullptr);
    ~ThemeGenerationControls() override;

    static constexpr qint64 maximumCount = 10000;
    static QString pendingKey(const QString &email);
    // The shown text of a run's status.
    static QString runStatusText(const QString &status);

    // Reads the generation status once and applies it; throws what the request throws.
    QCoro::Task<> refresh();
    // Sends one order (when the button would allow it); reports in the message line.
    QCoro::Task<> generate();

    qint64 count() const { return m_count; }
    const QString &category() const { return m_category; }
    const QString &message() const { return m_message; }
    bool busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> poll(CancelToken token);
    void stopPolling();
    bool canGenerate() const;
    void showCategories();
    void showState();

    AppModel &m_app;
    qint64 m_count = 100;
    QString m_category = QStringLiteral("情感语录");
    QStringList m_categories;
    std::optional<qint64> m_price;
    bool m_busy = false;
    bool m_submitting = false;
    QString m_message;
    CancelToken m_polling;

    QLineEdit *m_countField;
    QComboBox *m_categoryPicker;
    QPushButton *m_generate;
    QLabel *m_priceLine;
    QLabel *m_messageLine;
};

} // namespace hv
