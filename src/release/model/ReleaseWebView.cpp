/*
 * Supplies a ReleaseWebView that keeps the account id and nothing else: pages given to it are
 * dropped, hasURL() stays false, and load() and reload() use the empty base versions.
 */
#include "release/model/ReleaseWebView.h"

namespace hv {

namespace {
class DetachedWebView final : public ReleaseWebView
{
public:
    explicit DetachedWebView(QString accountID) : m_accountID(std::move(accountID)) {}
    QString accountID() const override { return m_accountID; }
    void loadHtml(const QString &) override {}
    bool hasURL() const override { return false; }

private:
    QString m_accountID;
};
} // namespace

std::shared_ptr<ReleaseWebView> makeDetachedWebView(const QString &accountID)
{
    return std::make_shared<DetachedWebView>(accountID);
}

} // namespace hv
