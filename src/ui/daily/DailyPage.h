#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The musician task table "daily": one row per daily plan of the signed-in account.
class DailyPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit DailyPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
