#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The task centre "tasks": every generation record from submission to saved audio.
class TaskPage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit TaskPage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
