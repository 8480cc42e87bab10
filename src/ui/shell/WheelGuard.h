#pragma once

class QApplication;

namespace hv {

// One rule for the whole application: a combo box, spin box or slider takes the wheel only while
// it has keyboard focus, and the wheel never gives it focus. Otherwise the wheel scrolls the page
// under it, so running a wheel down a long form never changes a stored setting.
void installWheelGuard(QApplication &app);

} // namespace hv
