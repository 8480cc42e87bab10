#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The release queue and records page, one view for "fanqie" and "pending": the release jobs of the current account.
class PendingPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit PendingPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
