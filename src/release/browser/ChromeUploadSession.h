#pragma once

#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <memory>

class QNetworkAccessManager;
class QProcessEnvironment;
class QWebSocket;

namespace hv {

class PendingCommand;

// The DevTools connection to one release account's dedicated Chromium: the profile folder, the
// local endpoints, launch or reuse, one WebSocket to one page target, numbered commands, and the
// page operations of the release flow.
class ChromeUploadSession final : public ChromeSession
{
    Q_OBJECT
public:
    explicit ChromeUploadSession(QString accountID, ReleaseSite site = ReleaseSite::fromSettings(),
                                 QObject *parent = nullptr);
    ~ChromeUploadSession() override;

    QString accountID() const override { return m_accountID; }

    // <GenericDataLocation>/澜禾音乐/Chrome发行账号/<id>; refuses an id that is not a canonical UUID.
    static QString profileDirectory(const QString &accountID);
    // Where the account's browser writes its crash reports: inside its profile, never the config home.
    static QString crashFolder(const QString &accountID);
    // The environment the account's browser starts with: a locale every category of which loads and
    // whose character type is UTF-8 (the given one when it is), and crash reports in crashFolder.
    static QProcessEnvironment browserEnvironment(QProcessEnvironment environment, const QString &crashFolder);

    // Makes sure the session is attached to a page target, launching Chromium if needed.
    QCoro::Task<> connect(CancelToken token = {});
    // True when the Chromium that wrote the profile's port file answers on that port.
    QCoro::Task<bool> reuse();
    static QJsonObject reconnectTarget(const QString &id, const QJsonArray &targets);

    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script,
        std::chrono::milliseconds timeout = defaultCommandTimeout, CancelToken token = {}) override;
    // One DevTools command on the attached page; the reply's "result".
    QCoro::Task<QJsonObject> command(QString method, QJsonObject params = {},
                                     std::chrono::milliseconds timeout = defaultCommandTimeout);
    void disconnect() override;

    QCoro::Task<> newUploadPage(QUrl url) override;
    QCoro::Task<bool> selectBatchPage(QStringList titles, std::optional<QString> batchID) override;
    QCoro::Task<bool> resumeSigningPage() override;
    QCoro::Task<> navigate(QUrl url) override;
    QCoro::Task<> reload() override;
    QCoro::Task<> show() override;
    QCoro::Task<> closeCurrentUploadPage() override;
    QCoro::Task<> closeBrowser() override;

    // Sets a local file on a slot's file input of song row index: the input the uploader names, else
    // the one behind the file chooser its upload control opens. Leaves a capture of the page in the
    // data folder when the chooser stage fails.
    QCoro::Task<> attach(QString file, int index, QString kind, bool fast, CancelToken token = {}) override;

    // "window.hvUploader.<function>(<row>, [<kind as JSON>][0])"
    static QString slotCall(const QString &function, int index, const QString &kind);
    // The shortest decimal that reads back as x, always with a fraction ("640.0").
    static QString coordinate(double x);
    static QString captureJsonPath();
    static QString capturePngPath();

    QCoro::Task<> beginSigningObservation() override;
    QCoro::Task<bool> electronicSignPageReady() override;
    QCoro::Task<> closeNewElectronicSignPages() override;

    // Local DevTools HTTP endpoints of the account's Chromium.
    QCoro::Task<QJsonValue> endpointJson(QString path, QByteArray method = "GET");
    QCoro::Task<QString> endpointText(QString path, QByteArray method = "GET");

    // State, for the page operations, the file attachment and tests.
    const ReleaseSite &site() const { return m_site; }
    std::optional<int> port() const { return m_port; }
    bool isAttached() const { return m_socket != nullptr; }
    std::optional<qint64> processID() const { return m_process; }
    int sequence() const { return m_sequence; }
    int pendingCount() const { return int(m_pending.size()); }
    const std::optional<QString> &targetID() const { return m_targetID; }
    const std::optional<QString> &ownedUploadTargetID() const { return m_ownedUploadTargetID; }
    const std::optional<QString> &startupTargetID() const { return m_startupTargetID; }
    const std::optional<qint64> &chooserNodeID() const { return m_chooserNodeID; }
    bool chooserArmed() const { return m_chooserArmed; }
    void setChooserArmed(bool armed) { m_chooserArmed = armed; }
    void clearChooserNodeID() { m_chooserNodeID.reset(); }
    bool hasSigningBaseline() const { return m_hasSigningBaseline; }
    // How long a launch may take to write its port file: attempts of reuse() and the pause between.
    void setLaunchPolling(int attempts, std::chrono::milliseconds pause);

    // The whole upload page URL with every character but letters and digits percent-encoded.
    static QString encodeAll(const QString &text);

signals:
    // Every event frame received on the attached page (method, params).
    void eventReceived(const QString &method, const QJsonObject &params);

private:
    QCoro::Task<> connectSteps(CancelToken token);
    QCoro::Task<> launch(const QString &profile, CancelToken token);
    QCoro::Task<> attachTarget(QJsonObject target);
    QCoro::Task<QByteArray> endpoint(QString path, QByteArray method);
    QCoro::Task<QJsonArray> targetList();
    void receiveFrame(QWebSocket *socket, const QByteArray &bytes);
    void socketLost(QWebSocket *socket);
    void settle(int id, const QJsonObject *result, std::exception_ptr error);
    void closeSocket(int code);
    QList<QJsonObject> uploadPages(const QJsonArray &targets) const;
    QCoro::Task<> click(double x, double y);
    QCoro::Task<> chooserStage(QString file, int index, QString kind, CancelToken token);
    QCoro::Task<bool> waitForChooser(int rounds, CancelToken token);
    QCoro::Task<> capture(QString script);
    int crashDumpCount() const;
    // Stops a browser this session launched once it has crashed repeatedly since, and says so.
    void checkBrowserHealth();

    const QString m_accountID;
    const ReleaseSite m_site;
    std::optional<int> m_port;
    QWebSocket *m_socket = nullptr;
    int m_sequence = 0;
    QHash<int, std::shared_ptr<PendingCommand>> m_pending;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<qint64> m_process;
    std::optional<QString> m_ownedUploadTargetID;
    std::optional<QString> m_startupTargetID;
    std::optional<QString> m_targetID;
    bool m_connecting = false;
    std::optional<qint64> m_chooserNodeID;
    bool m_chooserArmed = false;
    QMap<QString, QString> m_signingBaseline;
    bool m_hasSigningBaseline = false;
    QList<qint64> m_launches;
    std::optional<int> m_crashBaseline;
    std::optional<qint64> m_lastHealthCheck;
    int m_launchAttempts = 100;
    std::chrono::milliseconds m_launchPause{200};
};

} // namespace hv
