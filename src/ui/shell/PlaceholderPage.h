#pragma once

#include <QWidget>

namespace hv {

// A page whose own views are not built yet: a panel with the page's title at the top, so that
// routing and the sidebar work end to end. Each such page is its own class, replaced whole when
// its views come.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &eyebrow, const QString &title, QWidget *parent = nullptr);
};

} // namespace hv
