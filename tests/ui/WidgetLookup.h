#pragma once

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace hv::test {

// The first push button below root whose text is exactly text, or null.
inline QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Named children of the widget a test looks at (the page on screen, say): the test class derives
// from this and says where to look. A missing child is warned about, so a renamed widget shows up
// by name in the log rather than only as a crash.
class NamedChildren
{
public:
    virtual ~NamedChildren() = default;

    template<typename W = QWidget>
    W *child(const QString &name) const
    {
        W *w = lookupRoot()->findChild<W *>(name);
        if (!w)
            qWarning() << "no child" << name;
        return w;
    }
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    QString text(const QString &name) const { return child<QLabel>(name)->text(); }
    bool shown(const QString &name) const { return child(name)->isVisible(); }

protected:
    virtual QWidget *lookupRoot() const = 0;
};

} // namespace hv::test
