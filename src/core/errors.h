#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace zavod {

// Base of every failure whose message is meant for the user: `guard` shows it unchanged. A
// failure caused by one form field's value names that field, so that the form saving it can
// also show the message under the field.
class AppException : public std::exception {
public:
    explicit AppException(QString message);
    AppException(QString message, QString field);

    const QString& message() const noexcept { return m_message; }
    // The form-field name the failure is about, or empty.
    const QString& field() const noexcept { return m_field; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_field;
    QByteArray m_utf8;
};

// Invalid input or a broken business rule.
class ValidationException : public AppException {
public:
    using AppException::AppException;
};

// A record that does not exist.
class NotFoundException : public AppException {
public:
    using AppException::AppException;
    // "Record <id> not found in <table>"
    static NotFoundException inTable(const QString& table, const QString& id);
};

// A record whose state forbids the operation.
class ConflictException : public AppException {
public:
    using AppException::AppException;
};

// "You do not have permission to perform this action (<permission>)"
class PermissionDeniedException : public AppException {
public:
    explicit PermissionDeniedException(const QString& permissionName);
};

// Sign-in failures.
class AuthException : public AppException {
public:
    using AppException::AppException;
};

} // namespace zavod
