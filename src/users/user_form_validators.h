#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The field checks of the account dialogs. Each gives nothing for an acceptable text, else the
// message to show under the field, in the interface language. The repository and the session
// service check the account rules again when the dialog saves.

// `fieldName` is already translated.
std::optional<QString> validateUserFieldRequired(const QString& text, const QString& fieldName);
// Required, then a valid user name once normalised.
std::optional<QString> validateUsernameInput(const QString& text);
// Required, then at most 120 characters once trimmed.
std::optional<QString> validateFullName(const QString& text);
// Not empty, at least 6 UTF-16 code units as typed (blanks count), and not weak. Without a field
// name the message names "Password".
std::optional<QString> validateNewPassword(const QString& text, const std::optional<QString>& fieldName = {});
// The confirmation must equal the new password character for character.
std::optional<QString> validatePasswordConfirmation(const QString& confirmation, const QString& password);
// Empty, or 4 to 6 digits (Arabic-Indic digits count as the ASCII digits they stand for).
std::optional<QString> validatePin(const QString& text);
// Empty, or a phone number / an e-mail address.
std::optional<QString> validateOptionalPhone(const QString& text);
std::optional<QString> validateOptionalEmail(const QString& text);

} // namespace zavod
