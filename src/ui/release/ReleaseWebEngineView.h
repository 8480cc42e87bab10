#pragma once

#include "release/model/ReleaseWebView.h"

#include <QPointer>
#include <QWebEngineView>


namespace hv {

// The in-app web view of a release account: a QWebEngineView the release pages embed. The view is
// deleted with this object unless a page that holds it was deleted first.
class ReleaseWebEngineView final : public ReleaseWebView
{
public:
    explicit ReleaseWebEngineView(QString accountID);
    ~ReleaseWebEngineView() override;

    QString accountID() const override { return m_accountID; }
    void loadHtml(const QString &html) override;
    bool hasURL() const override;
    QWebEngineView *view() const { return m_view; }

private:
    QString m_accountID;
    QPointer<QWebEngineView> m_view;
};

std::shared_ptr<ReleaseWebView> makeReleaseWebEngineView(const QString &accountID);

} // namespace hv
