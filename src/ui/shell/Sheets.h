#pragma once

class QDialog;

namespace hv {

// Shows a dialog as a sheet of the window its parent lies in: until it closes, the window's content
// takes no clicks, keys or wheel (a press there brings the sheet forward), as under a window-modal
// dialog; but the window's menu bar stays in reach, as an application menu does beside a sheet, so
// 澜禾音乐 → 退出澜禾音乐 quits (through the normal path) whatever sheet or alert is open. Qt's own
// window modality would block the menu bar with the rest of the window.
void presentSheet(QDialog *dialog);

} // namespace hv
