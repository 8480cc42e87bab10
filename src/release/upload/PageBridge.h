#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace hv {

// What the uploader page script's prepare() is given for one job: texts only.
struct UploadFormData
{
    QString jobID;
    QString title;
    QString artist;
    QString musicianID;
    QString additionalSingersJSON = QStringLiteral("[]");
    QString lyricist;
    QString composer;
    QString producer;
    QString accountName;
    bool filesOnly = false;
    bool useAccountSelf = false;
    bool isAIWork = false;

    QJsonObject toJson() const;
    // The singer ids the form must bind: the musician and each further singer with another id.
    int singerIDCount() const;
};

using ArtistBindingIDs = QMap<QString, QStringList>;

// Carries the application's data into the uploader page script through one page evaluator, which
// evaluates an expression in the account's upload page within a time-out and answers its value.
class PageBridge
{
public:
    using Evaluate = std::function<QCoro::Task<std::optional<QJsonValue>>(QString script, std::chrono::milliseconds timeout)>;
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};

    explicit PageBridge(Evaluate evaluate) : m_evaluate(std::move(evaluate)) {}

    // "(async (a,b) => {body})(...[va,vb])" with the names sorted; the values only as JSON. A name
    // that is not an identifier is refused (UploadError) before anything is evaluated.
    static QString asyncExpression(const QString &body, const QJsonObject &arguments);
    QCoro::Task<std::optional<QJsonValue>> asyncJavaScript(QString body, QJsonObject arguments,
                                                           std::chrono::milliseconds timeout = defaultTimeout);

    struct Prepared
    {
        int row = -1;
        // With filesOnly false: the ids each credit field held, or nullopt when the proof was unreadable.
        std::optional<ArtistBindingIDs> proof;
    };
    // Installs the page script, has it prepare the job's row and reads the binding proof after a
    // full pass. Failures of the page pass through; the script's codes become UploadError texts.
    QCoro::Task<Prepared> prepare(UploadFormData data);

    // A prepare() call binds each singer within about 19 s in stable mode; above the default bound.
    static std::chrono::milliseconds prepareTimeout(int singerIDs);
    // The text for a negative prepare() code; problem is the script's explanation after -2.
    static QString prepareFailureText(int code, const QString &problem);
    static std::optional<ArtistBindingIDs> decodeProof(const std::optional<QJsonValue> &value);

    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script, std::chrono::milliseconds timeout = defaultTimeout)
    {
        return m_evaluate(std::move(script), timeout);
    }

private:
    Evaluate m_evaluate;
};

} // namespace hv
