#pragma once

#include "generation/CacheCleanup.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace hv {

class AppModel;

// The settings window's content: the account, the generation settings, the TXT-batch pacing and
// the cleanup of old local material. Most controls edit the model directly; "保存设置" makes the
// generation settings survive a restart. Its own state is only what the cleanup needs.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int viewWidth = 680;
    static constexpr int viewHeight = 820;
    static constexpr qint64 maxCleanupDays = 36500;
    static inline const QString retentionKey = QStringLiteral("cleanupRetentionDays");

    explicit SettingsView(AppModel &app, QWidget *parent = nullptr);
    ~SettingsView() override;

    // A byte count in decimal file-size units (1 KB = 1000 bytes): 24 600 000 reads "24.6 MB".
    static QString fileSizeText(qint64 bytes);
    static QString previewSummary(const CacheCleanupPlan &plan);

    // The template catalogue refresh, forced, run by its button and each time the view is shown.
    std::function<void()> refreshLyricTemplates;

    // ---- view state and actions -----------------------------------------------------------
    qint64 cleanupDays() const { return m_cleanupDays; }
    void setCleanupDays(qint64 days);
    bool removeCleanupRecords() const { return m_removeCleanupRecords; }
    const std::optional<CacheCleanupPlan> &cleanupPreview() const { return m_cleanupPreview; }
    void previewCleanup();
    void requestCleanup();
    void confirmCleanup();

    // The open confirmation, or null (tests press its buttons).
    QMessageBox *cleanupConfirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *accountSection();
    QWidget *lyricTemplateSection();
    QWidget *arrangementSection();
    QWidget *batchSection();
    QWidget *cleanupSection();
    void showPreview();
    void presentConfirmation();

    AppModel &m_app;
    qint64 m_cleanupDays = 7;
    bool m_removeCleanupRecords = true;
    std::optional<CacheCleanupPlan> m_cleanupPreview;

    QLineEdit *m_daysField = nullptr;
    QLabel *m_summary = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_cleanupMessage = nullptr;
    QPushButton *m_cleanupButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace hv
