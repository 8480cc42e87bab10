#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace hv::UploadFailurePolicy {

// What one failure of a batch step is, read once from the thrown error.
struct Failure
{
    QString text;
    // The browser or page worked in went away (only before authorization).
    bool interrupted = false;
    // A passing network or page wait: worth a restart of a manual batch or a deferral of a scheduled one.
    bool transient = false;
    // A wait that reached its whole bound: the page had its time, the same page is not asked again.
    bool waitBoundPassed = false;
};

// Sorts a thrown error; afterAuthorization makes an interruption count as an ordinary failure.
Failure classify(const std::exception_ptr &error, bool afterAuthorization);

// Whether a failed song upload is tried again on the same page: a retryable text, never an
// interruption or a wait past its whole bound, at most two retries, and no pause requested.
bool retrySong(const Failure &failure, int attempt, bool stopRequested);
// The song texts that look like a passing wait.
bool retryableSongText(const QString &text);
// The batch texts that look like a passing wait (the error's kind aside).
bool transientText(const QString &text);

// A manual batch's automatic restart after a transient failure before authorization, at most twice per
// job set (restarts: those granted to it so far).
bool grantRestart(const Failure &failure, bool scheduled, bool afterAuthorization, bool stopRequested, int restarts);

// Whether a scheduled batch goes to the release queue's automatic retry.
bool deferScheduled(const Failure &failure, bool scheduled, bool afterAuthorization, bool stopRequested, bool cancelled,
                    bool loginRequired);

// Whether the whole batch waits (true) or only the failing song, the others going back to the queue.
bool deferWholeBatch(const Failure &failure, bool hasFailingSong, std::optional<qint64> songRetryAttempts);

} // namespace hv::UploadFailurePolicy
