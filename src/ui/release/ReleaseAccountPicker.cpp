#include "ui/release/ReleaseAccountPicker.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"

namespace hv {

ReleaseAccountPicker::ReleaseAccountPicker(const PageContext &context, QWidget *parent)
    : QComboBox(parent), m_context(context)
{
    setObjectName(QStringLiteral("releaseAccountPicker"));
    setAccessibleName(QStringLiteral("发行账号"));
    setMinimumWidth(160);
    setMaximumWidth(280);
    FanqieUploadManager &manager = m_context.fanqie();
    connect(&manager, &FanqieUploadManager::accountsChanged, this, &ReleaseAccountPicker::reload);
    connect(&manager, &FanqieUploadManager::selectedAccountIDChanged, this, &ReleaseAccountPicker::reload);
    // Switching accounts goes through the manager's account switch, which is not in this build yet:
    // until then the picker shows the selected account and does not change it.
    setEnabled(false);
    reload();
}

void ReleaseAccountPicker::reload()
{
    const QSignalBlocker quiet(this);
    clear();
    const FanqieUploadManager &manager = m_context.fanqie();
    for (const FanqieAccount &account : manager.accounts())
        addItem(account.label, account.id);
    setCurrentIndex(findData(manager.selectedAccountID()));
}

} // namespace hv
