#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace hv {

// The palette of the workflow window and its pages. Each colour is made once, on first use.
namespace Theme {
const QColor &background(); // the whole workflow window, a very light lavender
const QColor &panel();      // panels and some inner areas
const QColor &field();      // input fields and light inner boxes
const QColor &line();       // 1-pixel borders of panels and inputs
const QColor &mint();       // the accent: a deep purple
const QColor &muted();      // secondary and explanatory texts
const QColor &gold();       // warnings
const QColor &ink();        // primary text and the text inside inputs

// "#rrggbb" for style sheets.
QString css(const QColor &color);

// The one application style sheet: every themed widget picks its look from here by its
// object name or by its hvRole property, so pages carry no colours of their own.
QString styleSheet();

// The family used for Chinese text, with fall-backs.
QString fontFamily();
} // namespace Theme

// Text styles, sized for CJK on Linux.
enum class TextStyle { LargeTitle, Title2, Headline, Body, Subheadline, Caption, Caption2 };
QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);

// Application-wide font, palette, style sheet and wheel rule (WheelGuard.h).
void applyTheme(QApplication &app);

// Sets a widget's hvRole (and re-polishes it, so the style sheet applies the new look at once).
void setRole(QWidget *widget, const char *role);
void setStyleFlag(QWidget *widget, const char *name, bool value);

} // namespace hv
