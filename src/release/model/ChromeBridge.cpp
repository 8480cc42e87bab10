// The release manager's side of the account browsers: the session registry, page scripts, the
// status page, the portal and artist page, and the release cover.
#include "release/model/FanqieUploadManager.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>

namespace hv {

QCoro::Task<std::optional<QJsonValue>> FanqieUploadManager::javaScript(QString script, std::chrono::milliseconds timeout)
{
    return evaluateInChrome(std::move(script), timeout);
}

namespace {
QString escaped(QString text)
{
    // The ampersand is replaced first; done last, it would escape again the ampersands that the
    // other two replacements put in.
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

} // namespace

void FanqieUploadManager::renderChromeConnectionInfo()
{
    const QString html = QStringLiteral("<html><body style='font-family:system-ui;padding:40px;color:#126c52'><h2>")
        + escaped(chromeLoginStatus()) + QStringLiteral("</h2><p>") + escaped(accountLabel())
        + QStringLiteral("的登录状态自动保存在本机专属 Chrome 环境。关闭软件后重新打开，仍使用这个账号的环境。</p>"
                         "<p>软件负责自动上传音频、歌词和封面，请在 Chrome 查看官方表单。</p></body></html>");
    webView()->loadHtml(html);
}

ReleaseWebView *FanqieUploadManager::webView()
{
    // selectAccount() leaves this null for an account with no parked view, so the view is made on
    // first use and for the account selected at that moment.
    if (!m_webView)
        m_webView = makeWebView(selectedAccountID());
    return m_webView.get();
}

std::shared_ptr<ReleaseWebView> FanqieUploadManager::makeWebView(const QString &accountID)
{
    std::shared_ptr<ReleaseWebView> view = m_factories.webView(accountID);
    // Views are shared and stored, so a callback may run after the manager is gone; the guarded
    // pointer then reads null and the call is dropped.
    QPointer self(this);
    view->processGone = [self](ReleaseWebView *gone) {
        if (self)
            self->webContentProcessDidTerminate(gone);
    };
    view->windowRequested = [self](const QUrl &url) {
        if (self)
            self->openRequestedWindow(url);
    };
    return view;
}

void FanqieUploadManager::webContentProcessDidTerminate(ReleaseWebView *view)
{
    // Parked views of other accounts are left as they are.
    if (!view || view != webView())
        return;
    setMessage(QStringLiteral("番茄网页进程已重启，正在恢复当前账号页面。"));
    view->reload();
}

bool FanqieUploadManager::isElectronicSignURL(const std::optional<QUrl> &url)
{
    // Only the provider's own host: a page asking to open its "www." form goes to the default browser.
    return url && ReleaseSite::fromSettings().isSignAddress(*url, ReleaseSite::WwwForm::Refused);
}

// Sends a page's new-window request to one of two places, the account's own view for signing pages
// or the default browser for web addresses. Anything else is dropped, such as a mailto link or a
// URL without a host.
void FanqieUploadManager::openRequestedWindow(const QUrl &url)
{
    if (isElectronicSignURL(url)) {
        webView()->load(url);
        return;
    }
    // Only web addresses leave for the default browser: a page must not start other programs
    // through their own schemes.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http") && m_factories.openURL)
        m_factories.openURL(url);
}

void FanqieUploadManager::reloadPortal()
{
    const std::shared_ptr<ChromeSession> session = chrome();
    QPointer self(this);
    // The manager and session are parameters and not captures because a coroutine keeps its
    // parameters for its whole run, while captures would go with the temporary lambda at the end
    // of this statement. The shared pointer keeps the session alive across the wait.
    [](QPointer<FanqieUploadManager> manager, std::shared_ptr<ChromeSession> s) -> QCoro::Task<> {
        try {
            co_await s->reload();
        } catch (const std::exception &error) {
            if (manager)
                manager->setMessage(errorText(error));
            co_return;
        }
        // The manager may have been destroyed during the wait, so it is tested again before use,
        // on the error path as well.
        if (!manager)
            co_return;
        manager->setChromeConnected(true);
        manager->collectMusicianInfo();
    }(self, session);
}

void FanqieUploadManager::openArtistProfiles()
{
    if (isWorking())
        return;
    const ReleaseSite site = ReleaseSite::fromSettings();
    if (!site.isConfigured()) {
        setMessage(ReleaseSite::notConfiguredMessage());
        return;
    }
    const std::shared_ptr<ChromeSession> session = chrome();
    const QUrl artistPage = site.pageUrl(QStringLiteral("/creator/music/account/artist"));
    [](QPointer<FanqieUploadManager> manager, std::shared_ptr<ChromeSession> s, QUrl url) -> QCoro::Task<> {
        try {
            co_await s->navigate(url);
        } catch (const std::exception &error) {
            if (manager)
                manager->setMessage(errorText(error));
            co_return;
        }
        if (!manager)
            co_return;
        manager->setChromeConnected(true);
        manager->setMessage(QStringLiteral("请在当前账号 Chrome 中选择艺人，再点击重新采集。"));
    }(QPointer(this), session, artistPage);
}

QUrl FanqieUploadManager::fanqiePortal() const
{
    const ReleaseSite site = ReleaseSite::fromSettings();
    return site.isConfigured() ? site.uploadPageUrl() : QUrl();
}

QString FanqieUploadManager::coverHint()
{
    return QStringLiteral("番茄封面请使用不超过 10 MB、至少 1440×1440 的正方形 PNG/JPG；也可留空让软件自动制作。");
}

bool FanqieUploadManager::acceptableCover(const QString &path)
{
    // The size on disk and the pixel size in the header are checked before anything is decoded.
    const QFileInfo info(path);
    // 10'485'760 is 10 × 1024 × 1024 bytes; a file of exactly that size passes.
    if (!info.isFile() || !info.isReadable() || info.size() > 10'485'760)
        return false;
    QImageReader reader(path);
    // The format is taken from the file's bytes, so a PNG named .jpg is still read.
    reader.setDecideFormatFromContent(true);
    const QSize pixels = reader.size();
    // 1440×1440 passes; 1439×1439 is too small and 1500×1440 is not square.
    if (!pixels.isValid() || pixels.width() < 1440 || pixels.width() != pixels.height())
        return false;
    // A good header doesn't prove the rest can be decoded, so the image is read in full and must
    // have the size the header gave.
    const QImage image = reader.read();
    return !image.isNull() && image.width() == pixels.width() && image.height() == pixels.height();
}

void FanqieUploadManager::chooseCover()
{
    if (!m_factories.coverChooser)
        return; // a manager without windows has no open panel
    const std::optional<QString> chosen = m_factories.coverChooser();
    // No choice or an empty path leaves the current cover and the saved profile as they are.
    if (!chosen || chosen->isEmpty())
        return;
    if (!acceptableCover(*chosen)) {
        setMessage(coverHint());
        return;
    }
    setCoverPath(*chosen);
    saveCurrentProfile();
}

} // namespace hv
