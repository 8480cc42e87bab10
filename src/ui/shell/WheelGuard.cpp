/*
 * Watches the events of the whole application to keep the wheel away from combo boxes, spin boxes
 * and sliders. At Polish it narrows the widget's focus policy; at a wheel event it swallows the
 * event and sends a copy to the viewport of the surrounding scroll area, if there is one. Other
 * events pass on unchanged.
 */
#include "ui/shell/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace hv {

namespace {

// A scroll bar is a QAbstractSlider too, but has to keep the wheel.
bool guarded(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
        || (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object));
}

// The nearest scroll area whose viewport holds the widget.
QAbstractScrollArea *pageOf(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return area;
        // Stops at the window's edge, so a control in a dialog never scrolls the page behind it.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && guarded(watched)) {
            auto *widget = static_cast<QWidget *>(watched);
            // The mask leaves just the wheel bit (15 & ~11 = 4), so a widget with Tab-only or no
            // focus keeps its policy.
            if (widget->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !guarded(watched))
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (QAbstractScrollArea *area = pageOf(widget)) {
            QWidget *viewport = area->viewport();
            // The position has to be in the viewport's coordinates, as the original one is
            // relative to the control.
            const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
            QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                  wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &forwarded);
        }
        // Swallowed even when no scroll area was found, so the value stays as it is.
        return true;
    }
};

} // namespace

void installWheelGuard(QApplication &app)
{
    // Later calls do nothing. The pointer clears itself when the application deletes the filter,
    // so a new application can get its own.
    static QPointer<WheelGuard> guard;
    if (guard)
        return;
    guard = new WheelGuard(&app);
    app.installEventFilter(guard);
}

} // namespace hv
