#pragma once

class QApplication;

namespace hv {

// Builds the one model and the main window, then runs the event loop.
int runApplication(QApplication &app);

} // namespace hv
