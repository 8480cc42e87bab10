#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The Kugou rank picker "kugou": QR sign-in, ranks and search, songs marked for a batch.
class KugouPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit KugouPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
