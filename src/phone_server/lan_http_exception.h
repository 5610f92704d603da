#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace zavod {

// A phone API failure with its HTTP status and error code: the reply is the error envelope with
// the code and the message. Not an `AppException`: it is never shown at the till.
class LanHttpException : public std::exception {
public:
    LanHttpException(int status, QString code, QString message);

    int status() const noexcept { return m_status; }
    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    // "LanHttpException(<status> <code>: <message>)"
    QString text() const;
    const char* what() const noexcept override { return m_what.constData(); }

    // The messages below are in `language` (the request's), with the English text as fallback.
    // 400 BAD_REQUEST "Invalid value for "<field>"."
    static LanHttpException badField(
        const QString& field, const std::optional<QString>& language = std::nullopt);
    // 403 FORBIDDEN
    static LanHttpException forbidden(const std::optional<QString>& language = std::nullopt);
    // 404 NOT_FOUND
    static LanHttpException notFound(const std::optional<QString>& language = std::nullopt);
    // 429 TOO_MANY_ATTEMPTS
    static LanHttpException tooManyAttempts(const std::optional<QString>& language = std::nullopt);
    // 403 ACCOUNT_DISABLED
    static LanHttpException accountDisabled(const std::optional<QString>& language = std::nullopt);

private:
    int m_status;
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace zavod
