/*
 * Checks the plain functions behind the settings screen, which turn typed or stored text into
 * values and values into text. Most tests run a table of inputs and expected results through one
 * function and print the input or expected text when a row fails. An empty optional stands for
 * rejected input, while unknown stored choices fall back to a default instead.
 */
#include "core/theme_switch.h"
#include "settings/settings_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(SettingsRules, Ipv4AddressesHaveFourPartsOfZeroTo255)
{
    // The rejected rows cover a part above 255, too few and too many parts, an empty part, a minus
    // sign and letters.
    const std::pair<QString, bool> cases[] = {
        {u"192.168.1.50"_s, true},
        {u"0.0.0.0"_s, true},
        {u"255.255.255.255"_s, true},
        {u"192.168.1.300"_s, false},
        {u"192.168.1"_s, false},
        {u""_s, false},
        {u"192.168.1.50.1"_s, false},
        {u"192.168..50"_s, false},
        {u"192.168.1.-1"_s, false},
        {u"a.b.c.d"_s, false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidIpv4(text), valid) << text.toStdString();
    }
}

TEST(SettingsRules, TheCurrencyPreviewWritesTheSampleAmountWithTheEditedValues)
{
    // The sample is the digits 1234567 with the point placed by the number of decimals: 2 gives
    // 12,345.67 and 4 gives 123.4567. The last value puts the symbol after the amount, with a
    // space between. Symbols are trimmed, and a blank one is shown as $.
    const std::pair<CurrencyChoice, QString> cases[] = {
        {{u"$"_s, 2, false}, u"$12,345.67"_s},
        {{u"\u062F.\u0639"_s, 0, true}, u"1,234,567 \u062F.\u0639"_s},
        {{u"$"_s, 4, false}, u"$123.4567"_s},
        {{u"  "_s, 1, false}, u"$123,456.7"_s},
        {{u" \u20AC "_s, 3, true}, u"1,234.567 \u20AC"_s},
    };
    for (const auto& [choice, preview] : cases) {
        EXPECT_EQ(currencyPreviewText(choice), preview) << preview.toStdString();
    }
}

TEST(SettingsRules, APresetMatchesOnlyItsExactValues)
{
    // The symbol is trimmed before it is compared. The last three cases each change one value of
    // the dollar preset, which is enough to lose the match.
    EXPECT_EQ(matchingCurrencyPreset({u" $ "_s, 2, false}), CurrencyPreset::usd);
    EXPECT_EQ(matchingCurrencyPreset({u"\u062F.\u0639"_s, 0, true}), CurrencyPreset::iqd);
    EXPECT_EQ(matchingCurrencyPreset({u"$"_s, 2, true}), std::nullopt);
    EXPECT_EQ(matchingCurrencyPreset({u"$"_s, 3, false}), std::nullopt);
    EXPECT_EQ(matchingCurrencyPreset({u"\u20AC"_s, 2, false}), std::nullopt);
}

TEST(SettingsRules, LoyaltyRatesAreDecimalNumbersOfZeroOrMore)
{
    // The second column is the text written back after parsing: a whole number gains ".0" and a
    // needless trailing zero goes, so "0.10" becomes "0.1".
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"1"_s, u"1.0"_s},
        {u"2.5"_s, u"2.5"_s},
        {u" 0 "_s, u"0.0"_s},
        {u"0.10"_s, u"0.1"_s},
        {u".5"_s, u"0.5"_s},
        {u"3."_s, u"3.0"_s},
        {u""_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"."_s, std::nullopt},
    };
    for (const auto& [text, stored] : cases) {
        const std::optional<double> rate = parseLoyaltyRate(text);
        // Asks whether there is a rate, not whether it is non-zero, because 0 is a valid rate.
        EXPECT_EQ(rate ? std::optional(loyaltyRateText(*rate)) : std::nullopt, stored) << text.toStdString();
    }
}

TEST(SettingsRules, LogoSizesSnapToTensWithinTheirRange)
{
    // Halves round up, so 145 becomes 150 and 155 becomes 160, while 154 goes down to 150. Results
    // stay within 100 to 200: 0 gives 100 and 250 gives 200.
    const std::pair<double, int> cases[] = {{150, 150}, {154, 150}, {155, 160}, {145, 150}, {95, 100},
        {0, 100}, {250, 200}, {199.9, 200}, {105, 110}};
    for (const auto& [size, snapped] : cases) {
        EXPECT_EQ(snapReceiptLogoSize(size), snapped) << size;
    }
}

TEST(SettingsRules, CafePortsLieBetween1024And65000)
{
    // Both limits are included. A leading zero does not make the number octal, and one too large
    // for an int is rejected instead of wrapping round.
    const std::pair<QString, std::optional<int>> cases[] = {
        {u"1024"_s, 1024},
        {u"65000"_s, 65000},
        {u" 08787 "_s, 8787},
        {u"1023"_s, std::nullopt},
        {u"65001"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"80a"_s, std::nullopt},
        {u"99999999999999999999"_s, std::nullopt},
    };
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(parseCafePort(text), port) << text.toStdString();
    }
}

TEST(SettingsRules, StoredTextsOfChoicesFallBackToTheirDefaults)
{
    EXPECT_EQ(parsePaperWidth(u"58"_s), u"58"_s);
    EXPECT_EQ(parsePaperWidth(u"72"_s), u"80"_s);
    EXPECT_EQ(parsePaperWidth(std::nullopt), u"80"_s);
    EXPECT_EQ(parseDefaultOrderType(u"dine_in"_s), u"dine_in"_s);
    EXPECT_EQ(parseDefaultOrderType(u"delivery"_s), u"delivery"_s);
    // Order types are matched by exact case, unlike the theme modes below, where "Dark" and
    // "SYSTEM" are accepted.
    EXPECT_EQ(parseDefaultOrderType(u"Delivery"_s), u"takeaway"_s);
    EXPECT_EQ(parseThemeMode(u"Dark"_s), ThemeMode::dark);
    EXPECT_EQ(parseThemeMode(u"SYSTEM"_s), ThemeMode::system);
    EXPECT_EQ(parseThemeMode(u"blue"_s), ThemeMode::light);
    EXPECT_EQ(parseThemeMode(std::nullopt), ThemeMode::light);
}

TEST(SettingsRules, SectionsKeepTheirOrderAndKeys)
{
    QStringList names;
    for (const SettingsSection section : allSettingsSections()) {
        names << settingsSectionName(section);
    }
    // The names also form the translation keys checked below, so renaming a section changes the
    // keys its texts are looked up by.
    EXPECT_EQ(names.join(u','), u"store,cafe,receipt,currency,posBehavior,printer,theme,language,data"_s);
    EXPECT_EQ(settingsSectionTitleKey(SettingsSection::posBehavior), u"settings.section.posBehavior.title"_s);
    EXPECT_EQ(settingsSectionSubtitleKey(SettingsSection::cafe), u"settings.section.cafe.subtitle"_s);
}

} // namespace
} // namespace zavod
