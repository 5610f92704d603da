#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

namespace zavod {

// What a form's checks found: for each field checked, by name, its message or nothing when it
// passed, in the order checked. A form dialog shows each message under the field of that name.
class FieldErrors {
public:
    using Check = std::pair<QString, std::optional<QString>>;

    FieldErrors() = default;
    FieldErrors(std::initializer_list<Check> checks);

    // Records the outcome for `field`, replacing an earlier one.
    void set(const QString& field, std::optional<QString> error);
    // Adds every check of `other`.
    void merge(const FieldErrors& other);

    const QList<Check>& checks() const { return m_checks; }
    std::optional<QString> error(const QString& field) const;
    // True when no checked field has a message.
    bool isValid() const;
    // The first checked field with a message; empty when none has one.
    QString firstInvalid() const;

private:
    QList<Check> m_checks;
};

} // namespace zavod
