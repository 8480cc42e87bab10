/*
 * Blocks input to a window while a dialog is shown over it, using an application-wide event filter
 * instead of Qt's modality. presentSheet registers the dialog with the filter and shows it
 * non-modally; the filter then swallows input events for widgets in the parent's window, apart
 * from its menu bar. Blocking ends when the dialog is hidden or destroyed, without any call to
 * unregister it.
 */
#include "ui/shell/Sheets.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

namespace hv {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// One filter for the application while any sheet is open.
class SheetBlock : public QObject
{
public:
    static SheetBlock &instance()
    {
        static QPointer<SheetBlock> block;
        if (!block) {
            // Owned by the application; the QPointer turns null with it, so a later application
            // object would get a new filter.
            block = new SheetBlock(qApp);
            qApp->installEventFilter(block);
        }
        return *block;
    }

    void add(QDialog *sheet)
    {
        // Destroyed dialogs leave null pointers behind, which are dropped here.
        m_sheets.removeAll(nullptr);
        m_sheets.append(sheet);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isInput(event->type()) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        QDialog *sheet = sheetOver(widget);
        if (!sheet)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            sheet->raise();
            sheet->activateWindow();
        }
        // Returning true stops delivery, so the widget beneath never sees the event.
        return true;
    }

private:
    using QObject::QObject;

    // The newest open sheet of the widget's window, unless the widget is that window's menu bar or
    // inside it (the menus themselves are windows of their own).
    QDialog *sheetOver(QWidget *widget) const
    {
        QWidget *window = widget->window();
        for (auto it = m_sheets.crbegin(); it != m_sheets.crend(); ++it) {
            QDialog *sheet = *it;
            if (!sheet || !sheet->isVisible() || !sheet->parentWidget() || sheet->parentWidget()->window() != window)
                continue;
            if (auto *main = qobject_cast<QMainWindow *>(window)) {
                QWidget *bar = main->menuWidget();
                if (bar && (widget == bar || bar->isAncestorOf(widget)))
                    return nullptr;
            }
            return sheet;
        }
        return nullptr;
    }

    QList<QPointer<QDialog>> m_sheets;
};

} // namespace

void presentSheet(QDialog *dialog)
{
    SheetBlock::instance().add(dialog);
    // Real modality would make Qt block the menu bar before the filter could exempt it.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace hv
