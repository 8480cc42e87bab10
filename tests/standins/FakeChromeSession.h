#pragma once

#include "release/browser/ChromeSession.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace hv::test {

// A scripted account browser for core tests: records every call; evaluations answer from a queue in
// order (a value, undefined, a failure, or anything an answer does when it is given) and undefined
// once the queue is empty.
class FakeChromeSession final : public ChromeSession
{
    Q_OBJECT
public:
    // Gives the evaluation's value, or throws a ChromeSessionFailure.
    using Answer = std::function<std::optional<QJsonValue>()>;

    explicit FakeChromeSession(QString accountID) : m_accountID(std::move(accountID)) {}
    QString accountID() const override { return m_accountID; }

    QStringList calls;             // "evaluate <script>", "navigate <url>", "reload", …
    QStringList scripts;           // what evaluate() was sent, in order
    QList<std::chrono::milliseconds> timeouts; // and with which time limit
    QList<Answer> answers;         // consumed by evaluate() in order
    std::optional<ChromeSessionFailure> pageFailure; // thrown by every page operation while set
    int disconnects = 0;

    void answer(const std::optional<QJsonValue> &value) { answers << [value] { return value; }; }
    void fail(const ChromeSessionFailure &failure)
    {
        answers << [failure]() -> std::optional<QJsonValue> { throw failure; };
    }
    void fail(const QString &text) { fail(ChromeSessionFailure::ofMessage(text)); }

    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script, std::chrono::milliseconds timeout, CancelToken) override
    {
        calls << QStringLiteral("evaluate ") + script;
        scripts << script;
        timeouts << timeout;
        if (answers.isEmpty())
            co_return std::nullopt;
        const Answer next = answers.takeFirst();
        co_return next();
    }
    QCoro::Task<> newUploadPage(QUrl url) override { co_await step(QStringLiteral("newUploadPage ") + url.toString()); }
    QCoro::Task<bool> selectBatchPage(QStringList titles, std::optional<QString> batchID) override
    {
        co_await step(QStringLiteral("selectBatchPage ") + titles.join(u',') + u' ' + batchID.value_or(QString()));
        co_return false;
    }
    QCoro::Task<bool> resumeSigningPage() override
    {
        co_await step(QStringLiteral("resumeSigningPage"));
        co_return false;
    }
    QCoro::Task<> navigate(QUrl url) override { co_await step(QStringLiteral("navigate ") + url.toString()); }
    QCoro::Task<> reload() override { co_await step(QStringLiteral("reload")); }
    QCoro::Task<> show() override { co_await step(QStringLiteral("show")); }
    QCoro::Task<> closeCurrentUploadPage() override { co_await step(QStringLiteral("closeCurrentUploadPage")); }
    QCoro::Task<> closeBrowser() override
    {
        calls << QStringLiteral("closeBrowser");
        co_return;
    }
    void disconnect() override
    {
        calls << QStringLiteral("disconnect");
        ++disconnects;
    }
    QCoro::Task<> attach(QString file, int index, QString kind, bool fast, CancelToken) override
    {
        co_await step(QStringLiteral("attach %1 %2 %3 %4").arg(file).arg(index).arg(kind).arg(fast ? u"fast" : u"stable"));
    }
    QCoro::Task<> beginSigningObservation() override { co_await step(QStringLiteral("beginSigningObservation")); }
    QCoro::Task<bool> electronicSignPageReady() override
    {
        co_await step(QStringLiteral("electronicSignPageReady"));
        co_return false;
    }
    QCoro::Task<> closeNewElectronicSignPages() override { co_await step(QStringLiteral("closeNewElectronicSignPages")); }

private:
    QCoro::Task<> step(QString call)
    {
        calls << call;
        if (pageFailure)
            throw *pageFailure;
        co_return;
    }
    QString m_accountID;
};

} // namespace hv::test
