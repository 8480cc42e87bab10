#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace hv {

// Base of every error the system throws: carries the text shown to the user.
class HvError : public std::exception
{
public:
    explicit HvError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An HTTP failure of the maker's service. status is 0 when the answer was not an HTTP answer.
class APIRequestError : public HvError
{
public:
    APIRequestError(int status, QString detail) : HvError(std::move(detail)), m_status(status) {}
    int status() const { return m_status; }
    const QString &detail() const { return message(); }

private:
    int m_status;
};

// The system's general error with a user-facing message.
class PelloAppError : public HvError
{
public:
    explicit PelloAppError(QString message) : HvError(std::move(message)) {}
};

// No HTTP answer at all: no connection, time-out, TLS failure, dropped connection.
class TransportError : public HvError
{
public:
    TransportError(int code, QString text) : HvError(std::move(text)), m_code(code) {}
    int code() const { return m_code; }
    bool isTimeout() const;

private:
    int m_code;
};

// The calling task was cancelled while it waited.
class CancelledError : public HvError
{
public:
    CancelledError() : HvError(QStringLiteral("操作已取消")) {}
};

// The localized description of any caught error.
QString errorText(const std::exception &error);
QString errorText(std::exception_ptr error);

} // namespace hv
