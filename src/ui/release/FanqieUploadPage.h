#pragma once

#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QVBoxLayout;

namespace hv {

class FanqieUploadManager;

// The release settings sheet's page: the current release account's settings, edited in place on
// the release manager (no save, no cancel), the account's Chrome and records, and the controls that
// recover an interrupted contract. The workflow frame and the musician capture page present it.
class FanqieUploadPage : public QWidget
{
    Q_OBJECT
public:
    explicit FanqieUploadPage(FanqieUploadManager &manager, QWidget *parent = nullptr);

    // Presents the page in a window-modal sheet of 1100 × 700 with a 20-point margin; Esc and
    // "关闭" close it. onClosed runs once when it closes.
    static QDialog *present(QWidget *parent, FanqieUploadManager &manager, std::function<void()> onClosed = {});

    bool showSettings() const { return m_showSettings; }

private:
    QWidget *header();
    QWidget *statusBox();
    QWidget *settingsPane();
    void rebuildPickers();
    void refresh();

    FanqieUploadManager &m_manager;
    bool m_showSettings = true;
    QWidget *m_pane = nullptr;
    // Controls and texts the refresh keeps in step with the manager.
    std::vector<std::function<void()>> m_updates;
};

} // namespace hv
