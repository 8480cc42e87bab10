#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The TXT-folder page "files": the front of the TXT-folder batch.
class FolderPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit FolderPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
