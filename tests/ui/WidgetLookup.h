#pragma once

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

} // namespace hv::test
