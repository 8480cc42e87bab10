#include "ui/release/ReleaseWebEngineView.h"

#include <QUrl>
#include <QWebEngineView>

namespace hv {

ReleaseWebEngineView::ReleaseWebEngineView(QString accountID)
    : m_accountID(std::move(accountID)), m_view(new QWebEngineView)
{
}

ReleaseWebEngineView::~ReleaseWebEngineView()
{
    delete m_view.data();
}

void ReleaseWebEngineView::loadHtml(const QString &html)
{
    if (m_view)
        m_view->setHtml(html, QUrl());
}

bool ReleaseWebEngineView::hasURL() const
{
    if (!m_view)
        return false;
    const QUrl url = m_view->url();
    return url.isValid() && !url.isEmpty() && url.scheme() != QStringLiteral("data")
           && url.toString() != QStringLiteral("about:blank");
}

std::shared_ptr<ReleaseWebView> makeReleaseWebEngineView(const QString &accountID)
{
    return std::make_shared<ReleaseWebEngineView>(accountID);
}

} // namespace hv
