/*
 * Fills a combo box from the manager's accounts and passes the user's choice back to it. The list
 * is rebuilt whole on either manager signal and after each choice, so the box shows the account
 * the manager holds, not the entry last clicked.
 */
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
    // activated comes only from the user's choice, not from setCurrentIndex, so the reload below
    // can't start it again.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_context.fanqie().selectAccount(itemData(index).toString());
        m_context.state.setLibraryMessage(QString());
        // A refused switch (while the manager works) keeps the old account: show it again.
        reload();
    });
    reload();
}

void ReleaseAccountPicker::reload()
{
    // Clearing and refilling move the current index; listeners to this box are spared those steps.
    const QSignalBlocker quiet(this);
    clear();
    const FanqieUploadManager &manager = m_context.fanqie();
    for (const FanqieAccount &account : manager.accounts())
        addItem(account.label, account.id);
    // An id missing from the list gives -1, which leaves nothing selected.
    setCurrentIndex(findData(manager.selectedAccountID()));
}

} // namespace hv
