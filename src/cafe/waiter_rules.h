#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The rules of the waiter writers. Keyed messages are looked up with `trWithFallback`, safe on
// the database thread. Every rule but the taken user name throws ValidationException.

inline constexpr int kMinWaiterPasswordLength = 4;
inline constexpr int kMinPinDigits = 4;
inline constexpr int kMaxPinDigits = 6;

// `normalizeUsername` of the text when `isValidUsername` accepts it; otherwise the user-name rule.
QString validateWaiterUsername(const QString& text);
// The trimmed full name; "waiters.error.nameRequired" for a blank one.
QString validateWaiterName(const QString& text);
// At least kMinWaiterPasswordLength characters as typed (blanks count); "waiters.error.passwordShort".
void validateWaiterPassword(const QString& password);
// The PIN input trimmed with Arabic-Indic digits made ASCII; nothing (no PIN) when that is empty.
std::optional<QString> normalizePinInput(const std::optional<QString>& text);
// True for 4 to 6 ASCII digits and nothing else.
bool isValidPin(const QString& pin);
// "waiters.error.pinFormat" unless `isValidPin`.
void validateWaiterPin(const QString& pin);

// ConflictException text naming the user name that clashes.
QString waiterUsernameTakenMessage(const QString& username);
QString waiterPinTakenMessage();
QString waiterPinInactiveMessage();

// Equal when both have the same length and every character matches; the whole text is always
// compared, so the time taken does not tell where two hashes differ.
bool pinHashesEqual(const QString& a, const QString& b);

// The bcrypt hash ("$2a$10$…") of the password as typed, made on a worker thread. A password
// bcrypt cannot take whole (over 72 UTF-8 bytes) is refused, never cut.
QCoro::Task<QString> hashWaiterPassword(QString password);

} // namespace zavod
