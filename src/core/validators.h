#pragma once

#include "core/translations.h"

#include <QString>

#include <optional>

namespace zavod {

// Early checks of form fields. Each validator returns nothing for an acceptable text, else the
// message to show under the field, in the interface language. A label names the field in the
// message; without one the generic wording is used. The repositories check the rules again.

// The message of `rule` ("required", "amount", ...): "core.validation.<rule>" with every
// "@field" replaced by the trimmed label, or "core.validation.<rule>Generic" without a label;
// the fallbacks stand in for keys no table holds. Then each "@name" of `params`, in order.
QString validationMessage(const QString& label, const QString& rule, const QString& fallbackWithField,
    const QString& genericFallback, const TrParams& params = {});

// Fails for a text that is empty after trimming.
std::optional<QString> validateRequired(const QString& text, const QString& label = {});
// An optional amount: symbols, blanks and "," are ignored as `parseMoney` ignores them.
std::optional<QString> validateAmount(const QString& text, const QString& label = {});
// At most `maximum` characters (code points) once trimmed.
std::optional<QString> validateMaxLength(const QString& text, int maximum, const QString& label = {});
// What a repository stores: throws ValidationException with the generic "Must be at most @max
// characters" (naming `field` as the exception's field) for a text of more than `maximum` code
// points as given, blanks included, since that is what would be stored.
void requireMaxLength(const QString& text, int maximum, const QString& field = {});
void requireMaxLength(const std::optional<QString>& text, int maximum, const QString& field = {});

// Sane bounds for texts no rule sizes otherwise: codes and prefixes, names, and free notes.
inline constexpr int kMaxCodeLength = 40;
inline constexpr int kMaxNameLength = 200;
inline constexpr int kMaxNotesLength = 4000;

// An optional whole number: once trimmed and with its digits made ASCII, an optional sign and
// digits only ("-5" passes; "1.5", "1e3" and "12a" do not).
std::optional<QString> validateWholeNumber(const QString& text, const QString& label = {});
// The whole number `validateWholeNumber` accepts, or nothing (also for blank text and for a
// number outside the qint64 range).
std::optional<qint64> wholeNumberOf(const QString& text);
std::optional<QString> validateEmail(const QString& text);
// 5 to 20 of digits, blanks, "(", ")" and "-", optionally after a "+".
std::optional<QString> validatePhone(const QString& text);
// 4 to 32 ASCII letters, digits and dashes.
std::optional<QString> validateBarcode(const QString& text);
// A user name that `isValidUsername` accepts once normalised; empty passes.
std::optional<QString> validateUsernameField(const QString& text);

// For a name already in the `normalizeUsername` form: 3 to 32 letters, decimal digits, "_",
// "." or "-" with at least one letter or digit, and none of the presentation-form, full-width
// or mathematical look-alikes that would let two accounts read the same.
bool isValidUsername(const QString& username);
// What a refused user name is told, in the interface language.
QString usernameRuleMessage();

} // namespace zavod
