#pragma once

class QPushButton;

namespace hv {

// One segment of a picker made of buttons: the chosen one filled in the accent, the others light.
void showChoice(QPushButton *button, bool chosen);

} // namespace hv
