#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace zavod {

// Marks that keep a left-to-right run (a number, a phone number, a code) in order inside
// right-to-left text, for code that assembles such a text from parts.
inline constexpr QChar kLeftToRightIsolate = QChar(0x2066);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// The Arabic-Indic (U+0660..U+0669) and Eastern Arabic-Indic (U+06F0..U+06F9) digits as ASCII
// "0".."9"; every other character unchanged.
QString normalizeDigits(const QString& text);

// The ASCII digits of the text after `normalizeDigits`, everything else removed.
QString digitsOnly(const QString& text);

// The form phone numbers are stored in: ASCII digits, trimmed, each run of white space one blank.
QString collapseSpaces(const QString& text);

// The display form of a phone number: a local 11-digit number starting with "0" (and not
// written with "+") grouped 4-3-4, anything else as `collapseSpaces` leaves it.
QString formatPhone(const QString& text);

// The key phones are matched by: the digits only, nothing for fewer than 5 digits, the last 9
// digits of a longer number, so "+20 100 123 4567" and "0100 123 4567" meet.
std::optional<QString> phoneKey(const QString& text);

// The trimmed text, or nothing when that is empty: what an optional field stores.
std::optional<QString> emptyToNull(const QString& text);
// The same for a text that may already be missing.
std::optional<QString> trimToNull(const std::optional<QString>& text);

// The text between a left-to-right isolate and its closing mark.
QString ltrIsolate(const QString& text);
// The text between a first-strong isolate and its closing mark: a name of either direction
// placed whole inside a sentence of the other.
QString firstStrongIsolate(const QString& text);

// The canonical form of a user name: invisible format characters, the tatweel and Arabic
// marks dropped, Arabic-Indic digits made ASCII, a letter followed by a combining hamza or
// madda written as the one composed letter, then trimmed. Case and inner blanks are kept.
QString normalizeUsername(const QString& text);

} // namespace zavod
