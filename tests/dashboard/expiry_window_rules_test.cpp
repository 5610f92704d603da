/*
 * Checks how typed expiry days are parsed and validated, and which route argument stands for each
 * filter. The parser and the validator run over the same texts, so a text must either give a
 * number and no message, or no number and the one range message.
 */
#include "core/translations.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/expiry_window_rules.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ExpiryWindowRules, CustomDaysAreWholeNumbersFromOneTo365)
{
    // The message is looked up in the current language and compared with an English sentence at
    // the end.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const QString invalid
        = trKey(u"expiry.dashboard.customInvalid"_s, {{u"min"_s, u"1"_s}, {u"max"_s, u"365"_s}});
    struct Case {
        QString text;
        std::optional<int> days;
    };
    // Outer spaces and a leading zero are accepted, while a sign is refused even when the number,
    // as in +5, is in range.
    const Case cases[] = {
        {u"1"_s, 1}, {u"365"_s, 365}, {u" 45 "_s, 45}, {u"030"_s, 30}, {u"0"_s, std::nullopt},
        {u"366"_s, std::nullopt}, {u""_s, std::nullopt}, {u"-5"_s, std::nullopt}, {u"+5"_s, std::nullopt},
        {u"4.5"_s, std::nullopt}, {u"ten"_s, std::nullopt},
        {u"\u0663\u0660"_s, std::nullopt}, // Arabic-Indic 30
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseExpiryDays(c.text), c.days) << c.text.toStdString();
        EXPECT_EQ(validateExpiryDays(c.text), c.days ? std::nullopt : std::optional<QString>(invalid))
            << c.text.toStdString();
    }
    EXPECT_EQ(invalid, u"Enter a whole number of days from 1 to 365"_s);
}

TEST(ExpiryWindowRules, RouteArgumentsOfTheFilters)
{
    EXPECT_EQ(expiryFilterArgument(ExpiryFilter::expired), u"expired"_s);
    EXPECT_EQ(expiryFilterArgument(ExpiryFilter::expiringSoon), u"soon"_s);
    EXPECT_EQ(expiryFilterArgument(ExpiryFilter::all), u"all"_s);
}

} // namespace
} // namespace zavod
