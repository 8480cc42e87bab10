#pragma once

#include <QString>

class QWidget;

namespace hv {

class AppModel;

// Connects the model's modal alerts to message boxes and gives it a real folder chooser.
// The message boxes and dialogs open over the application's active window.
void installSystemPrompts(AppModel &model);

// The model's alert as the user sees it: title and text "澜禾音乐", the message as informative
// text, all as plain text (messages carry titles and service errors).
void showModelAlert(const QString &message, QWidget *parent);

} // namespace hv
