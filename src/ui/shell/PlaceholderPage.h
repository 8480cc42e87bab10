#pragma once

#include <QString>

class QWidget;

namespace hv {

// A page whose own views are not built yet: a panel with the page's title, so that routing and
// the sidebar work end to end.
QWidget *placeholderPage(const QString &viewName, const QString &eyebrow, const QString &title);

} // namespace hv
