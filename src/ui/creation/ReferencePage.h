#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The reference page, one view for "copywrite" and "parody": a Kugou song as the reference, then the lyric editor.
class ReferencePage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit ReferencePage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
