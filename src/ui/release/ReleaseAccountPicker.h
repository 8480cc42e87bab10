#pragma once

#include <QComboBox>

namespace hv {

struct PageContext;

// "发行账号": the release manager's accounts by label, showing the selected one; the library page and
// the release records page place it. Choosing an account switches the manager's account (which may
// refuse) and clears the library message.
class ReleaseAccountPicker : public QComboBox
{
    Q_OBJECT
public:
    explicit ReleaseAccountPicker(const PageContext &context, QWidget *parent = nullptr);

private:
    void reload();

    const PageContext &m_context;
};

} // namespace hv
