#pragma once

#include <QFrame>
#include <QObject>
#include <QPushButton>
#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace hv {

// The rounded white panel that frames every card and section of the pages: 22 px of padding,
// the full width it is offered with its content at the left, an 18 px radius and a 1 px line.
class Surface : public QFrame
{
    Q_OBJECT
public:
    explicit Surface(QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content;
};

// The look of the text inputs on the pages: field fill, 1 px line, 9 px radius, 12 px padding, ink text.
// Works on QLineEdit, QPlainTextEdit and QTextEdit; returns the widget for chaining.
template<typename W>
W *darkInput(W *input);
void applyDarkInput(QWidget *input);
template<typename W>
W *darkInput(W *input)
{
    applyDarkInput(input);
    return input;
}

// A label that shows its text as plain text (never as markup), in a font and a theme role.
QLabel *plainLabel(const QString &text, const QFont &font, const char *role);
// The small bold, widely spaced accent line above titles.
QFont eyebrowFont();

// A date as the user's locale writes a numeric date with a short time (Chinese (China) under C/POSIX).
QString shortDateTime(const QDateTime &date);
// A date as the user's locale writes an abbreviated date (no weekday) with a short time.
QString abbreviatedDateTime(const QDateTime &date);

// The two buttons of a destructive alert, named "cancel" and "confirm": the safe one is the default,
// takes the focus and answers Esc, so Return never destroys anything.
struct AlertChoice {
    QPushButton *cancel;
    QPushButton *confirm;
};
AlertChoice addDestructiveChoice(QMessageBox *box, const QString &cancelText, const QString &confirmText);

// Runs the change once the event being handled is over, while context lives. A button, menu or alert
// whose handler changes the record its row shows would otherwise see the row, and itself with it,
// made anew while it is still inside its own click.
void afterThisEvent(QObject *context, std::function<void()> change);
// Takes a widget out of its row at once and deletes it once the event being handled is over: it may
// be sending the signal that made its row change.
void discardLater(QWidget *widget);

// A placeholder box with one message, as wide as it is offered and at least 90 px tall.
QWidget *emptyState(const QString &message);
// A section heading: the eyebrow above a title.
QWidget *sectionTitle(const QString &eyebrow, const QString &title);

// A button that opens the one settings window, the same one the menu's settings entry opens.
class HalvoraSettingsLink : public QPushButton
{
    Q_OBJECT
public:
    explicit HalvoraSettingsLink(const QString &text, QWidget *parent = nullptr);
};

// Watches a published property and hands the action the value it had before and the new one.
// The model's properties notify on every assignment; the action runs only when the value
// actually differs from the one seen last, and never for the initial value.
template<typename Object, typename T, typename Context, typename Action>
QMetaObject::Connection hvOnChange(Object *object, const T &(Object::*getter)() const, void (Object::*notify)(),
                                   Context *context, Action action)
{
    auto last = std::make_shared<T>((object->*getter)());
    return QObject::connect(object, notify, context, [object, getter, last, action]() mutable {
        const T now = (object->*getter)();
        if (now == *last)
            return;
        T old = std::exchange(*last, now);
        action(old, now);
    });
}

} // namespace hv
