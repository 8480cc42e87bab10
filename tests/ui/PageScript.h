#pragma once

#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>
#include <optional>

namespace hv::test {

// Runs a script in the page and waits for its answer, at most `timeout` ms; nothing when none came.
// The answer lands in state the callback shares, never in the caller's frame: one that arrives after
// the wait (a busy page, a loaded machine) writes into nothing that is gone.
inline std::optional<QVariant> pageAnswer(QWebEnginePage *page, const QString &script, int timeout = 30000)
{
    const auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    if (!QTest::qWaitFor([&answer] { return answer->has_value(); }, timeout))
        return std::nullopt;
    return *answer;
}

} // namespace hv::test
