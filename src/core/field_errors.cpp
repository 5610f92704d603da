/*
 * Keeps the outcomes of form checks in a list with at most one entry for each field name. The
 * constructor and merging both go through `set`, which keeps that rule.
 */
#include "core/field_errors.h"

namespace zavod {

FieldErrors::FieldErrors(std::initializer_list<Check> checks)
{
    for (const Check& check : checks) {
        set(check.first, check.second);
    }
}

void FieldErrors::set(const QString& field, std::optional<QString> error)
{
    for (Check& check : m_checks) {
        if (check.first == field) {
            // A replaced outcome stays at its old position, so `firstInvalid` follows the order in
            // which fields were first checked.
            check.second = std::move(error);
            return;
        }
    }
    m_checks.append({field, std::move(error)});
}

void FieldErrors::merge(const FieldErrors& other)
{
    for (const Check& check : other.m_checks) {
        set(check.first, check.second);
    }
}

std::optional<QString> FieldErrors::error(const QString& field) const
{
    for (const Check& check : m_checks) {
        if (check.first == field) {
            return check.second;
        }
    }
    // A field that was not checked looks the same as one that passed.
    return std::nullopt;
}

bool FieldErrors::isValid() const
{
    return firstInvalid().isEmpty();
}

QString FieldErrors::firstInvalid() const
{
    for (const Check& check : m_checks) {
        if (check.second) {
            return check.first;
        }
    }
    return {};
}

} // namespace zavod
