#include "ui/release/FanqieUploadPage.h"

namespace hv {

FanqieUploadPage::FanqieUploadPage(FanqieUploadManager &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("RELEASE SETTINGS"), QStringLiteral("发行设置"), parent)
{
    setObjectName(QStringLiteral("releaseSettingsPage"));
}

} // namespace hv
