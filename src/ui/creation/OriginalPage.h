#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The original song page "original": a topic of the user's own, then the lyric editor.
class OriginalPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit OriginalPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
