/*
 * Covers key lookup, parameter replacement and the choice of plural category. Lookups read the
 * current language from the AppTranslations singleton unless a call names its own, so the fixture
 * resets that language around each test. The category rules take the language as an argument and
 * need no fixture.
 */
#include "core/translations.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Starting from English makes the fallback tests meaningful, and restoring it keeps tests
// independent of their order.
class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    static void useLanguage(const QString& language)
    {
        AppTranslations::instance().setCurrentLanguage(language);
    }
};

TEST_F(TranslationsTest, LookupFallsBackToEnglishThenToTheKey)
{
    EXPECT_EQ(trKey(u"core.action.cancel"_s), u"Cancel"_s);
    useLanguage(u"ar"_s);
    EXPECT_EQ(trKey(u"core.action.cancel"_s), u"إلغاء"_s);
    EXPECT_EQ(trKey(u"no.such.key"_s), u"no.such.key"_s);
    // A language without a table of its own reads English.
    useLanguage(u"fr"_s);
    EXPECT_EQ(trKey(u"core.action.cancel"_s), u"Cancel"_s);
    // No interface language yet: the key itself.
    useLanguage(QString());
    EXPECT_EQ(trKey(u"core.action.cancel"_s), u"core.action.cancel"_s);
}

TEST_F(TranslationsTest, ParametersAreAppliedInOrderAndUnknownOnesStayVisible)
{
    EXPECT_EQ(applyParams(u"@field is required"_s, {{u"field"_s, u"Name"_s}}), u"Name is required"_s);
    // Pairs are applied one after another to the whole text: "@a and @b" becomes "@b and @b", then
    // "x and x". A value holding a later parameter's name is therefore replaced too.
    EXPECT_EQ(applyParams(u"@a and @b"_s, {{u"a"_s, u"@b"_s}, {u"b"_s, u"x"_s}}), u"x and x"_s);
    EXPECT_EQ(applyParams(u"Hello"_s, {{u"name"_s, u"Sam"_s}}), u"Hello"_s);
    EXPECT_EQ(applyParams(u"Hello @name"_s, {}), u"Hello @name"_s);
}

TEST_F(TranslationsTest, TrOrGivesTheFallbackOnlyForMissingKeys)
{
    EXPECT_EQ(trOr(u"core.action.save"_s, u"Keep"_s), u"Save"_s);
    // The fallback comes back as given, with its placeholder unfilled.
    EXPECT_EQ(trOr(u"missing.key"_s, u"Keep @x"_s), u"Keep @x"_s);
}

TEST_F(TranslationsTest, TrWithFallbackHonoursTheRequestLanguage)
{
    // An explicit language wins over the interface language for that one call; leaving it out
    // means the interface language.
    const TrParams none;
    // Interface in English, phone request in Arabic: Arabic inside the request only.
    EXPECT_EQ(trWithFallback(u"core.action.cancel"_s, u"Cancel"_s, none, u"ar"_s), u"إلغاء"_s);
    EXPECT_EQ(trWithFallback(u"core.action.cancel"_s, u"Cancel"_s), u"Cancel"_s);
    // A missing key gives the English fallback with its parameters.
    EXPECT_EQ(trWithFallback(u"lan.missing"_s, u"Table @name is busy"_s, {{u"name"_s, u"T1"_s}}, u"ar"_s),
        u"Table T1 is busy"_s);
    useLanguage(u"ar"_s);
    EXPECT_EQ(trWithFallback(u"core.action.cancel"_s, u"Cancel"_s, none, u"en"_s), u"Cancel"_s);
    EXPECT_EQ(trWithFallback(u"core.action.cancel"_s, u"Cancel"_s), u"إلغاء"_s);
}

TEST(PluralCategory, ArabicAndEnglishRules)
{
    struct Case {
        qint64 count;
        const char* arabic;
        const char* english;
    };
    // Negative counts go by their absolute value, so -12 reads as 12. The two minimum values have
    // no positive counterpart in their own type, so plain negation would overflow; the expected
    // results need the true magnitude.
    const Case cases[] = {
        {0, "zero", "other"}, {1, "one", "one"}, {2, "two", "other"}, {3, "few", "other"},
        {10, "few", "other"}, {11, "many", "other"}, {99, "many", "other"}, {100, "other", "other"},
        {101, "other", "other"}, {102, "other", "other"}, {103, "few", "other"}, {111, "many", "other"},
        {1000, "other", "other"}, {-1, "one", "one"}, {-3, "few", "other"}, {-12, "many", "other"},
        {std::numeric_limits<int>::min(), "many", "other"}, // 2147483648 ends in 48
        {std::numeric_limits<qint64>::min(), "few", "other"}, // 9223372036854775808 ends in 08
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluralCategory(c.count, u"ar"_s).toStdString(), c.arabic) << c.count;
        EXPECT_EQ(pluralCategory(c.count, u"en"_s).toStdString(), c.english) << c.count;
        // An empty language follows the English rules.
        EXPECT_EQ(pluralCategory(c.count, QString()).toStdString(), c.english) << c.count;
    }
}

} // namespace
} // namespace zavod
