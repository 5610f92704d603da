#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// What the audit-log screen offers and how it writes stored audit texts for people. The labels are
// built from the stored texts in every language and are not translated.

// The entity filter's options, in the order the screen lists them.
const QStringList& auditEntityOptions();
// The action filter's options: the actions of `entity` (none for an entity without any), or every
// action of every entity in order when no entity is chosen.
QStringList auditActionOptions(const std::optional<QString>& entity);

// "customer_transaction" → "Customer Transaction": pieces between "_" with their first letter in
// upper case, joined by blanks; the text unchanged when it has no piece.
QString auditLabel(const QString& text);
// "user.login_failed" → "User · Login Failed"; a text without "." is labelled whole.
QString auditActionLabel(const QString& action);

// The date-range button's text: "Any date" without bounds, else "from – to" with "…" for a
// missing bound, as local dates.
QString auditDateRangeLabel(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

// The details as the detail dialog shows them: trimmed, nothing when that is empty; a JSON object
// or list re-encoded with two blanks a level in its own key order; any other text unchanged.
std::optional<QString> auditDetailsShown(const std::optional<QString>& details);

} // namespace zavod
