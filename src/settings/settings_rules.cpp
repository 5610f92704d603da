/*
 * Turns typed or stored settings text into checked values, and maps sections and currency presets
 * to names, keys and sample amounts. The functions keep no state between calls beyond constants
 * built on first use. Input that does not parse gives an empty optional or a fixed default, so a
 * caller sees a failure in the result alone. Ports and IPv4 parts both go through
 * parseWholeNumber, and both translation keys through settingsSectionName.
 */
#include "settings/settings_rules.h"

#include "core/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPreviewAmount = 1234567;
// The slider of the receipt logo size control spans 10 to 20 tens, so both ranges have to change
// together.
constexpr int kMinLogoSize = 100;
constexpr int kMaxLogoSize = 200;

} // namespace

const QList<SettingsSection>& allSettingsSections()
{
    // Built once on first use, so the returned reference stays valid. Nothing ties the list to the
    // enum: a new section has to be added here too.
    static const QList<SettingsSection> sections{SettingsSection::store, SettingsSection::cafe,
        SettingsSection::receipt, SettingsSection::currency, SettingsSection::posBehavior,
        SettingsSection::printer, SettingsSection::theme, SettingsSection::language, SettingsSection::data};
    return sections;
}

QString settingsSectionName(SettingsSection section)
{
    switch (section) {
    case SettingsSection::store:
        return u"store"_s;
    case SettingsSection::cafe:
        return u"cafe"_s;
    case SettingsSection::receipt:
        return u"receipt"_s;
    case SettingsSection::currency:
        return u"currency"_s;
    case SettingsSection::posBehavior:
        return u"posBehavior"_s;
    case SettingsSection::printer:
        return u"printer"_s;
    case SettingsSection::theme:
        return u"theme"_s;
    case SettingsSection::language:
        return u"language"_s;
    case SettingsSection::data:
        return u"data"_s;
    }
    // Reached only by a value outside the enum. With no default label, the compiler can warn when
    // a new member lacks a case.
    return u"store"_s;
}

QString settingsSectionTitleKey(SettingsSection section)
{
    return u"settings.section."_s + settingsSectionName(section) + u".title"_s;
}

QString settingsSectionSubtitleKey(SettingsSection section)
{
    return u"settings.section."_s + settingsSectionName(section) + u".subtitle"_s;
}

CurrencyChoice currencyPresetChoice(CurrencyPreset preset)
{
    if (preset == CurrencyPreset::iqd) {
        return {u"\u062F.\u0639"_s, 0, true};
    }
    return {u"$"_s, 2, false};
}

std::optional<CurrencyPreset> matchingCurrencyPreset(const CurrencyChoice& edited)
{
    for (const CurrencyPreset preset : {CurrencyPreset::usd, CurrencyPreset::iqd}) {
        const CurrencyChoice choice = currencyPresetChoice(preset);
        if (edited.symbol.trimmed() == choice.symbol && edited.decimals == choice.decimals
            && edited.symbolAfter == choice.symbolAfter) {
            return preset;
        }
    }
    return std::nullopt;
}

QString currencyPreviewText(const CurrencyChoice& edited)
{
    const QString symbol = edited.symbol.trimmed();
    MoneySettings settings;
    settings.symbol = symbol.isEmpty() ? u"$"_s : symbol;
    settings.decimals = qBound(0, edited.decimals, 4);
    settings.symbolAfter = edited.symbolAfter;
    return formatMoney(kPreviewAmount, settings);
}

bool isValidIpv4(const QString& text)
{
    // Empty parts are kept, so "1..2.3" splits into four and fails on its empty second part.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        const std::optional<qint64> value = parseWholeNumber(part);
        if (!value || *value < 0 || *value > 255) {
            return false;
        }
    }
    return true;
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    static const QRegularExpression whole(u"^-?[0-9]+$"_s);
    // Checked before the conversion, so "+5" and " 5" give nothing.
    if (!whole.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> parseLoyaltyRate(const QString& text)
{
    static const QRegularExpression decimal(u"^-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"_s);
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Refuses "-1", which the pattern lets through, and digits too long for a double.
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    // "-0" reads as a rate of zero.
    return value == 0 ? 0.0 : value;
}

QString loyaltyRateText(double rate)
{
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    // An exponent form such as "1e+30" stays as it is, since ".0" after it would not be a number.
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += u".0"_s;
    }
    return text;
}

int snapReceiptLogoSize(double size)
{
    // 145 gives 14.5, rounds to 15 and ends as 150; 42 gives 4 and is raised to 100.
    const double tens = std::round(size / 10.0);
    // Infinity goes to the end on its side and NaN to 100, as it compares false; casting NaN to
    // int would be undefined.
    if (!std::isfinite(tens)) {
        return size > 0 ? kMaxLogoSize : kMinLogoSize;
    }
    return static_cast<int>(qBound(double(kMinLogoSize), tens * 10.0, double(kMaxLogoSize)));
}

QString parsePaperWidth(const std::optional<QString>& text)
{
    // An empty optional equals no string, so an absent setting gives "80".
    return text == u"58"_s ? u"58"_s : u"80"_s;
}

QString parseDefaultOrderType(const std::optional<QString>& text)
{
    if (text == u"dine_in"_s || text == u"delivery"_s) {
        return *text;
    }
    return u"takeaway"_s;
}

std::optional<int> parseCafePort(const QString& text)
{
    const std::optional<qint64> port = parseWholeNumber(text.trimmed());
    if (!port || *port < 1024 || *port > 65000) {
        return std::nullopt;
    }
    return static_cast<int>(*port);
}

} // namespace zavod
