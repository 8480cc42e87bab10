#include "ui/creation/FieldText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace hv {

void showInField(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    const int at = field->cursorPosition();
    field->setText(text);
    field->setCursorPosition(std::min(at, int(text.size())));
}

void showInField(QPlainTextEdit *field, const QString &text)
{
    if (field->toPlainText() == text)
        return;
    const int at = field->textCursor().position();
    {
        // A model write is no edit of the user's.
        const QSignalBlocker block(field);
        field->setPlainText(text);
    }
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(std::min(at, int(field->document()->characterCount()) - 1));
    field->setTextCursor(cursor);
}

} // namespace hv
