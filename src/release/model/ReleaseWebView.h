#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace hv {

// The in-app web view of one release account, as the release manager sees it. The windows provide
// the real view (one persistent profile per account); core tests use a counting fake.
class ReleaseWebView
{
public:
    virtual ~ReleaseWebView() = default;
    virtual QString accountID() const = 0;
    // Shows a page made of this HTML text (no base address: it can fetch nothing).
    virtual void loadHtml(const QString &html) = 0;
    // Whether the view has been sent to an address (a page of the creator site).
    virtual bool hasURL() const = 0;
    // A view without a page process (the detached one) loads nothing.
    virtual void load(const QUrl &) {}
    virtual void reload() {}

    // Set by the release manager when it takes the view: the page process died; a page asked for a
    // new window (never opened as a second view).
    std::function<void(ReleaseWebView *view)> processGone;
    std::function<void(const QUrl &url)> windowRequested;
};

// Makes the web view of an account. Never fails: an id that cannot name a profile still gets a view.
using ReleaseWebViewFactory = std::function<std::shared_ptr<ReleaseWebView>(const QString &accountID)>;

// A view that shows nothing, for a manager made without windows.
std::shared_ptr<ReleaseWebView> makeDetachedWebView(const QString &accountID);

} // namespace hv
