#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The library "library": the finished songs on disk, to release, mark or delete.
class LibraryPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit LibraryPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
