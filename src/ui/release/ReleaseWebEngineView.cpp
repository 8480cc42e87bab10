#include "ui/release/ReleaseWebEngineView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <optional>

#include "base/AppIdentity.h"
#include "base/PrivateFolder.h"
#include "base/Utf8Locale.h"

namespace hv {

namespace {

ReleaseWebEngineView::FileChooser &fileChooser()
{
    static ReleaseWebEngineView::FileChooser chooser;
    return chooser;
}

// Catches the address of a window a page asked for, then goes: no second view is ever shown.
class WindowCatcher final : public QWebEnginePage
{
public:
    WindowCatcher(QWebEngineProfile *profile, ReleaseWebEngineView *owner, QObject *parent)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (!m_handled) {
            m_handled = true;
            if (m_owner && m_owner->windowRequested)
                m_owner->windowRequested(url);
            deleteLater();
        }
        return false;
    }

private:
    ReleaseWebEngineView *m_owner;
    bool m_handled = false;
};

class ReleasePage final : public QWebEnginePage
{
public:
    ReleasePage(QWebEngineProfile *profile, ReleaseWebEngineView *owner, QObject *parent)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {
    }

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return new WindowCatcher(profile(), m_owner, this); }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &, const QStringList &) override
    {
        return ReleaseWebEngineView::chooseFiles(mode == FileSelectOpenMultiple);
    }

private:
    ReleaseWebEngineView *m_owner;
};

// The account's site login lives here: only in a private folder of ours, else nowhere.
std::optional<QString> profileFolder(const QString &name)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(support).filePath(identity::productFolder + QStringLiteral("/WebProfiles/") + name);
    if (makePrivateFolder(folder, QDir(support).filePath(identity::productFolder)) != PrivateFolder::Ready) {
        qWarning("web profile folder refused (a link, not a folder, not ours, or under a folder others can change): %s",
                 qPrintable(folder));
        return std::nullopt;
    }
    return folder;
}

} // namespace

QString ReleaseWebEngineView::profileName(const QString &accountID)
{
    const QUuid uuid = QUuid::fromString(accountID);
    if (!uuid.isNull())
        return uuid.toString(QUuid::WithoutBraces).toLower();
    return QString::fromLatin1(QCryptographicHash::hash(accountID.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void ReleaseWebEngineView::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

QStringList ReleaseWebEngineView::chooseFiles(bool multiple)
{
    if (fileChooser())
        return fileChooser()(multiple);
    // Files only: the dialog's existing-file modes never return a folder.
    if (multiple)
        return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("选择文件"));
    const QString one = QFileDialog::getOpenFileName(nullptr, QStringLiteral("选择文件"));
    return one.isEmpty() ? QStringList() : QStringList{one};
}

ReleaseWebEngineView::ReleaseWebEngineView(QString accountID)
    : m_accountID(std::move(accountID))
{
    // Before the web engine's first helper process starts: they inherit this process's locale.
    static const bool localeGiven = [] {
        giveChildrenAUsableUtf8Locale();
        return true;
    }();
    Q_UNUSED(localeGiven);
    const QString name = profileName(m_accountID);
    if (const std::optional<QString> folder = profileFolder(name)) {
        m_profile = new QWebEngineProfile(name);
        m_profile->setPersistentStoragePath(*folder);
        m_profile->setCachePath(*folder + QStringLiteral("/Cache"));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    } else {
        // Refused folder: the view still works, keeping the login in memory only.
        m_profile = new QWebEngineProfile;
    }
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // QtWebEngine hands a followed link of a scheme it does not load (mailto:, a program's own) straight
    // to the desktop opener; windows already go through the manager's http/https rule.
    m_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    m_view = new QWebEngineView;
    auto *page = new ReleasePage(m_profile, this, m_view);
    m_view->setPage(page);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, m_view, [this] {
        if (processGone)
            processGone(this);
    });
}

ReleaseWebEngineView::~ReleaseWebEngineView()
{
    // The page must go before its profile.
    delete m_view.data();
    delete m_profile.data();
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

void ReleaseWebEngineView::load(const QUrl &url)
{
    if (m_view)
        m_view->load(url);
}

void ReleaseWebEngineView::reload()
{
    if (m_view)
        m_view->reload();
}

} // namespace hv
