#pragma once

// A release account's browser whose page is a handler of the test, answering each evaluation by its
// script text (the answer-queue session of tests/release answers in order instead); the page
// operations are counted.

#include "release/browser/ChromeSession.h"

#include <QStringList>
#include <functional>

namespace hv::test {

class PageHandlerSession : public ChromeSession
{
public:
    // Answers one evaluated script; throw a ChromeSessionFailure for a page failure.
    using Page = std::function<std::optional<QJsonValue>(const QString &script)>;

    explicit PageHandlerSession(QString accountID, Page page) : m_accountID(std::move(accountID)), m_page(std::move(page)) {}

    QStringList scripts;
    QList<QUrl> openedPages;
    int closedUploadPages = 0;
    std::function<void()> onCloseUploadPage;

    QString accountID() const override { return m_accountID; }
    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script, std::chrono::milliseconds, CancelToken) override
    {
        scripts.append(script);
        co_return m_page(script);
    }
    QCoro::Task<> newUploadPage(QUrl url) override
    {
        openedPages.append(url);
        co_return;
    }
    // The batch page lookup: true unless the test answers otherwise; each call is recorded.
    std::function<bool(const QStringList &titles, const std::optional<QString> &batchID)> batchPage;
    QList<QPair<QStringList, std::optional<QString>>> batchPageLookups;
    QCoro::Task<bool> selectBatchPage(QStringList titles, std::optional<QString> batchID) override
    {
        batchPageLookups.append({titles, batchID});
        co_return batchPage ? batchPage(titles, batchID) : true;
    }
    QCoro::Task<bool> resumeSigningPage() override { co_return true; }
    QCoro::Task<> navigate(QUrl) override { co_return; }
    int reloads = 0;
    // Throw a ChromeSessionFailure here for a failed reload.
    std::function<void()> onReload;
    QCoro::Task<> reload() override
    {
        ++reloads;
        if (onReload)
            onReload();
        co_return;
    }
    int shows = 0;
    std::optional<ChromeSessionFailure> showFailure;
    QCoro::Task<> show() override
    {
        ++shows;
        if (showFailure)
            throw *showFailure;
        co_return;
    }
    QCoro::Task<> closeCurrentUploadPage() override
    {
        ++closedUploadPages;
        if (onCloseUploadPage)
            onCloseUploadPage();
        co_return;
    }
    QCoro::Task<> closeBrowser() override { co_return; }
    int disconnects = 0;
    void disconnect() override { ++disconnects; }
    QCoro::Task<> beginSigningObservation() override { co_return; }
    QCoro::Task<bool> electronicSignPageReady() override { co_return false; }
    QCoro::Task<> closeNewElectronicSignPages() override { co_return; }
    // "<kind> <row> <file> fast|stable" per attached file.
    QStringList attached;
    // Runs at each attachment; throw a ChromeSessionFailure for a failed one.
    std::function<void(const QString &file, const QString &kind)> onAttach;
    QCoro::Task<> attach(QString file, int index, QString kind, bool fast, CancelToken) override
    {
        attached.append(kind + u' ' + QString::number(index) + u' ' + file + (fast ? QStringLiteral(" fast") : QStringLiteral(" stable")));
        if (onAttach)
            onAttach(file, kind);
        co_return;
    }

    int count(const QString &fragment) const
    {
        int n = 0;
        for (const QString &s : scripts)
            n += s.contains(fragment) ? 1 : 0;
        return n;
    }

private:
    QString m_accountID;
    Page m_page;
};

} // namespace hv::test
