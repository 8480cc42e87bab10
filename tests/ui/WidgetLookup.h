#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QtTest>
#include <type_traits>

namespace hv::test {

// The child of root with this object name. A missing one fails the test, by name, and a fresh
// widget of the kind asked for stands in for it (left to leak), so the lines after the lookup
// still run instead of crashing the whole executable.
template<typename W = QWidget>
W *namedChild(const QObject *root, const QString &name)
{
    if (W *w = root->findChild<W *>(name))
        return w;
    QTest::qFail(qPrintable(QStringLiteral("no widget named \"%1\"").arg(name)), __FILE__, __LINE__);
    if constexpr (!std::is_abstract_v<W>)
        return new W;
    else if constexpr (std::is_base_of_v<W, QPushButton>)
        return new QPushButton;
    else
        return nullptr; // nothing can stand in; the failure is logged first
}

// The rows of a destructive alert's key test: Return, Enter and Esc (column "key") must each take
// the safe button.
inline void safeChoiceKeyRows()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

// The first push button below root whose text is exactly text, or null.
inline QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Named children of the widget a test looks at (the page on screen, say): the test class derives
// from this and says where to look. A missing child fails the test by name (namedChild).
class NamedChildren
{
public:
    virtual ~NamedChildren() = default;

    template<typename W = QWidget>
    W *child(const QString &name) const
    {
        return namedChild<W>(lookupRoot(), name);
    }
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    QString text(const QString &name) const { return child<QLabel>(name)->text(); }
    bool shown(const QString &name) const { return child(name)->isVisible(); }

protected:
    virtual QWidget *lookupRoot() const = 0;
};

} // namespace hv::test
