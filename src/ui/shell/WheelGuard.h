#pragma once

class QApplication;

namespace hv {

// One rule for the whole application: a combo box, spin box or slider never takes the wheel, not
// even while it has keyboard focus (it keeps the focus after a pick), and the wheel never gives it
// focus. It changes through its popup or the keyboard; the wheel scrolls the page under it, so
// running a wheel down a long form never changes a stored setting.
void installWheelGuard(QApplication &app);

} // namespace hv
