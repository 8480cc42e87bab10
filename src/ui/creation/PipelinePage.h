#pragma once

#include "ui/shell/PlaceholderPage.h"

namespace hv {

struct PageContext;

// The batch pipeline "pipeline": several songs written and submitted one after another.
class PipelinePage : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit PipelinePage(const PageContext &context, QWidget *parent = nullptr);
};

} // namespace hv
