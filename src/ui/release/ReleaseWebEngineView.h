#pragma once

#include "release/model/ReleaseWebView.h"

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

#include <functional>

#include <QWebEngineProfile>

namespace hv {

// The in-app web view of a release account: a QWebEngineView the release pages embed, on a persistent
// profile of that account's own, so one account's cookies never reach another. The view is deleted
// with this object unless a page that holds it was deleted first.
class ReleaseWebEngineView final : public ReleaseWebView
{
public:
    explicit ReleaseWebEngineView(QString accountID);
    ~ReleaseWebEngineView() override;

    QString accountID() const override { return m_accountID; }
    void loadHtml(const QString &html) override;
    bool hasURL() const override;
    void load(const QUrl &url) override;
    void reload() override;
    QWebEngineView *view() const { return m_view; }
    QWebEngineProfile *profile() const { return m_profile; }

    // The profile's name: the account id when it reads as a UUID, else its SHA-256.
    static QString profileName(const QString &accountID);
    // The open panel for a page's file input: whether several files may be chosen, to the chosen
    // paths (empty when cancelled). Tests replace it; by default a files-only file dialog.
    using FileChooser = std::function<QStringList(bool multiple)>;
    static void setFileChooser(FileChooser chooser);
    static QStringList chooseFiles(bool multiple);

private:
    QString m_accountID;
    QPointer<QWebEngineProfile> m_profile;
    QPointer<QWebEngineView> m_view;
};

} // namespace hv
