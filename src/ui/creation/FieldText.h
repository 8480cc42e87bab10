#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

namespace hv {

// Writes a model value into a field bound to it without moving the cursor of someone typing
// there: only a different text is written, and the cursor stays where it was (or at the end when
// the text got shorter). Writing the field's own edit back changes nothing.
void showInField(QLineEdit *field, const QString &text);
void showInField(QPlainTextEdit *field, const QString &text);

} // namespace hv
