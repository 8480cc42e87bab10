#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QtTest>

namespace hv::test {

// Saves a grab of the widget under HV_ARTIFACTS (nothing when it is not set); pages that were
// replaced are gone from the picture first.
inline void saveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
}

} // namespace hv::test
