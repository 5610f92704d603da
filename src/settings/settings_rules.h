#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// The sections of the settings screen, in the order the screen lists them.
enum class SettingsSection { store, cafe, receipt, currency, posBehavior, printer, theme, language, data };

const QList<SettingsSection>& allSettingsSections();
// The member name ("posBehavior"), which the section's translation keys carry.
QString settingsSectionName(SettingsSection section);
QString settingsSectionTitleKey(SettingsSection section);
QString settingsSectionSubtitleKey(SettingsSection section);

// The two one-tap currencies: US dollars ("$", 2 decimals, before) and Iraqi dinars ("د.ع",
// 0 decimals, after).
enum class CurrencyPreset { usd, iqd };

struct CurrencyChoice {
    QString symbol;
    int decimals = 2;
    bool symbolAfter = false;
};

CurrencyChoice currencyPresetChoice(CurrencyPreset preset);
// The preset whose values the edited ones are, the symbol compared trimmed; nothing otherwise.
std::optional<CurrencyPreset> matchingCurrencyPreset(const CurrencyChoice& edited);
// 1234567 minor units written with the edited values; an empty symbol shows as "$".
QString currencyPreviewText(const CurrencyChoice& edited);

// Four parts split at ".", each a whole number from 0 to 255.
bool isValidIpv4(const QString& text);
// A text of ASCII digits, with an optional leading minus, as a number; nothing otherwise (also
// for numbers too long to hold).
std::optional<qint64> parseWholeNumber(const QString& text);
// A loyalty earn rate as typed: a decimal number of 0 or more (digits with at most one "."),
// nothing otherwise.
std::optional<double> parseLoyaltyRate(const QString& text);
// The rate in its shortest decimal form, a whole number with ".0": 1 gives "1.0", 2.5 "2.5".
QString loyaltyRateText(double rate);
// A slider position or a preset as a logo size: to the nearest 10 (halves up), within 100..200.
int snapReceiptLogoSize(double size);
// "58" or "80" as stored; any other text gives "80".
QString parsePaperWidth(const std::optional<QString>& text);
// "dine_in", "takeaway" or "delivery" as stored; any other text gives "takeaway".
QString parseDefaultOrderType(const std::optional<QString>& text);
// The café phone port: a whole number from 1024 to 65000 (trimmed); nothing otherwise.
std::optional<int> parseCafePort(const QString& text);

} // namespace zavod
