/*
 * Compares the shipped translation tables with reference lists in the test data folder, then
 * checks the plural texts built from them. The key list is parsed into areas, and each area is
 * matched with its JSON resource and with the merged English and Arabic tables. The plural tests
 * go through the interface language held by the AppTranslations singleton, so their fixture sets
 * it to English before and after each test. Adding or removing a key means changing the key list,
 * the area file and the totals here together.
 */
#include "core/formatting.h"
#include "core/translations.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kDataDir = QStringLiteral(ZAVOD_TEST_DATA_DIR);

// The key list: "[area NN]" headers, one key per line.
QMap<int, QStringList> expectedAreas()
{
    QFile file(kDataDir + u"/translation_keys.txt"_s);
    // EXPECT is used because ASSERT needs a function returning void. If the file does not open,
    // the map stays empty and the area count in the calling test fails.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<int, QStringList> areas;
    // Keys standing before the first header would be collected under area 0.
    int current = 0;
    static const QRegularExpression header(u"^\\[area (\\d+)\\]$"_s);
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (const auto match = header.match(line); match.hasMatch()) {
            current = match.captured(1).toInt();
            continue;
        }
        areas[current].append(line);
    }
    return areas;
}

QJsonObject areaFile(int area)
{
    const QDir folder(u":/assets/translations"_s);
    // The area number is padded to two digits, so area 7 looks for "07_*.json". Exactly one file
    // may match, since the rest of the name is left open.
    const QStringList matches = folder.entryList({u"%1_*.json"_s.arg(area, 2, 10, QChar(u'0'))});
    EXPECT_EQ(matches.size(), 1) << "area " << area;
    if (matches.isEmpty()) {
        return {};
    }
    QFile file(folder.filePath(matches.first()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // Content that does not parse yields an empty object, which then shows up as all the area's
    // keys lacking.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Collects the "@name" placeholders of a text as a set, so two translations may use them in a
// different order or a different number of times and still match.
QSet<QString> parametersOf(const QString& text)
{
    static const QRegularExpression parameter(u"@[A-Za-z][A-Za-z0-9_]*"_s);
    QSet<QString> found;
    for (auto it = parameter.globalMatch(text); it.hasNext();) {
        found.insert(it.next().captured());
    }
    return found;
}

TEST(TranslationTables, EveryAreaFileHoldsExactlyItsKeys)
{
    const QMap<int, QStringList> areas = expectedAreas();
    // Stops here when the list is incomplete, because the loop below visits only the areas it
    // found and would miss the rest.
    ASSERT_EQ(areas.size(), 26);
    int total = 0;
    for (auto it = areas.begin(); it != areas.end(); ++it) {
        const QJsonObject file = areaFile(it.key());
        // Kept in a variable because the set is built from two iterators, which must come from the
        // same list.
        const QStringList fileKeys = file.keys();
        const QSet<QString> actual(fileKeys.begin(), fileKeys.end());
        const QSet<QString> expected(it.value().begin(), it.value().end());
        // A set drops repeats, so a smaller size than the list's means the key list names a key
        // twice within this area.
        EXPECT_EQ(expected.size(), it.value().size()) << "duplicate key in area " << it.key();
        for (const QString& missing : expected - actual) {
            ADD_FAILURE() << "area " << it.key() << " lacks " << missing.toStdString();
        }
        for (const QString& extra : actual - expected) {
            ADD_FAILURE() << "area " << it.key() << " has the unknown key " << extra.toStdString();
        }
        // Counts lines of the key list, not keys of the files; the set differences above tie the
        // two together.
        total += it.value().size();
    }
    EXPECT_EQ(total, 2650);
}

TEST(TranslationTables, BothLanguagesHoldEveryKeyWithMatchingParameters)
{
    QSet<QString> expected;
    for (const QStringList& keys : expectedAreas()) {
        for (const QString& key : keys) {
            // The previous test sees duplicates only inside one area; this one catches a key
            // listed in two, which would clash once the areas are merged into one table.
            EXPECT_FALSE(expected.contains(key)) << key.toStdString() << " stands in two areas";
            expected.insert(key);
        }
    }
    const QMap<QString, TranslationTable> tables = AppTranslations::keys();
    // value() returns a temporary, and binding it to a const reference keeps it alive to the end
    // of the test.
    const TranslationTable& en = tables.value(u"en"_s);
    const TranslationTable& ar = tables.value(u"ar"_s);
    // Together with the lookups below, the size rules out surplus keys: if all 2650 listed keys
    // are found and the table holds 2650, there is no room for another.
    EXPECT_EQ(en.size(), 2650);
    EXPECT_EQ(ar.size(), 2650);
    for (const QString& key : expected) {
        // A missing key reads as an empty string, so the two emptiness checks cover both absent
        // and blank translations.
        const QString english = en.value(key);
        const QString arabic = ar.value(key);
        EXPECT_FALSE(english.trimmed().isEmpty()) << key.toStdString();
        EXPECT_FALSE(arabic.trimmed().isEmpty()) << key.toStdString();
        QSet<QString> englishParams = parametersOf(english);
        // Arabic names "one" and "two" by the noun's own singular and dual form, without the digit.
        if (key.endsWith(u".one"_s) || key.endsWith(u".two"_s)) {
            // The count is removed from both sides, so "@count day" matches يوم واحد, while other
            // parameters must still agree.
            englishParams.remove(u"@count"_s);
            QSet<QString> arabicParams = parametersOf(arabic);
            arabicParams.remove(u"@count"_s);
            EXPECT_EQ(englishParams, arabicParams) << key.toStdString();
        } else {
            EXPECT_EQ(englishParams, parametersOf(arabic)) << key.toStdString();
        }
    }
}

TEST(TranslationTables, EveryPluralFamilyHasItsSixEndings)
{
    // Stems only; the ending is appended below. English needs just "one" and "other", but the test
    // asks for all six in both languages, so the two tables keep the same keys.
    const char* const families[] = {
        "dashboard.kpi.salesSubtitle",
        "dashboard.monthly.tooltipInvoices",
        "demoData.importDone",
        "demoData.importedSummary",
        "expenses.summaryCategories",
        "expiry.alert.expired",
        "expiry.alert.soon",
        "expiry.days",
        "expiry.status.daysAgo",
        "expiry.status.inDays",
        "suppliers.notifyPaymentApplied",
        "variants.count",
    };
    const QMap<QString, TranslationTable> tables = AppTranslations::keys();
    for (const char* family : families) {
        for (const char* ending : {"zero", "one", "two", "few", "many", "other"}) {
            const QString key = QString::fromLatin1(family) + u'.' + QString::fromLatin1(ending);
            EXPECT_TRUE(tables[u"en"_s].contains(key)) << key.toStdString();
            EXPECT_TRUE(tables[u"ar"_s].contains(key)) << key.toStdString();
        }
    }
}

TEST(TranslationTables, QuotedEnglishTextsAreExact)
{
    const QMap<QString, TranslationTable> tables = AppTranslations::keys();
    int checked = 0;
    for (const QString& name : QDir(kDataDir).entryList({u"quoted_texts_*.tsv"_s})) {
        QFile file(kDataDir + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u'\t');
            // A line is a key, one tab and the exact text, so a tab inside the text would fail
            // here. Stopping also keeps parts[1] from being read out of range.
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            EXPECT_EQ(tables[u"en"_s].value(parts[0]), parts[1]) << parts[0].toStdString();
            ++checked;
        }
    }
    // Without a minimum, a wrong folder or file pattern would match nothing and the test would
    // pass having compared nothing.
    EXPECT_GE(checked, 30);
}

// The language lives in a process-wide singleton. It is set on entry so that a test does not
// depend on its predecessor, and again on exit so that Arabic does not leak into later tests.
class PluralTextTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(PluralTextTest, ArabicDaysFollowTheCategories)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    // The last two digits decide from 3 upwards: 103 ends in 03 and reads like 3, 111 like 11,
    // while 100 to 102 take the general form. The sign is ignored for the form but stays in the
    // text.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 يوم"},
        {1, "يوم واحد"},
        {2, "يومين"},
        {3, "3 أيام"},
        {10, "10 أيام"},
        {11, "11 يومًا"},
        {99, "99 يومًا"},
        {100, "100 يوم"},
        {101, "101 يوم"},
        {102, "102 يوم"},
        {103, "103 أيام"},
        {111, "111 يومًا"},
        {1000, "1000 يوم"},
        {-3, "-3 أيام"},
    };
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(trPlural(u"expiry.days"_s, count), QString::fromUtf8(expected)) << count;
    }
}

TEST_F(PluralTextTest, EnglishOneAndOtherAndTheOtherFallback)
{
    EXPECT_EQ(trPlural(u"expiry.days"_s, 1), u"1 day"_s);
    EXPECT_EQ(trPlural(u"expiry.days"_s, -1), u"-1 day"_s);
    EXPECT_EQ(trPlural(u"expiry.days"_s, 2), u"2 days"_s);
    // The last argument replaces the printed number only; the plural form is still chosen from 5.
    EXPECT_EQ(trPlural(u"expiry.days"_s, 5, {}, u"five"_s), u"five days"_s);
    // A stem without the needed ending reads ".other"; without that too, the key itself.
    EXPECT_EQ(trPlural(u"no.such.stem"_s, 1), u"no.such.stem.other"_s);
}

TEST_F(PluralTextTest, CountsOfUnitsAndTablesReadInTheirPluralForm)
{
    struct Case {
        const char* language;
        double units;
        const char* items;
    };
    // Fractions take the general form, as in "2.5 صنف", even though 2 alone has its own dual.
    // Thousands are grouped in the printed number.
    const Case cases[] = {
        {"en", 1, "1 item"},
        {"en", 3, "3 items"},
        {"en", 1.5, "1.5 items"},
        {"en", 1234, "1,234 items"},
        {"ar", 1, "صنف واحد"},
        {"ar", 2, "صنفان"},
        {"ar", 5, "5 أصناف"},
        {"ar", 2.5, "2.5 صنف"},
    };
    for (const Case& c : cases) {
        AppTranslations::instance().setCurrentLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(trUnitCount(u"tables.items"_s, c.units), QString::fromUtf8(c.items))
            << c.language << c.units;
        EXPECT_EQ(trUnitCount(u"orders.items"_s, c.units), QString::fromUtf8(c.items))
            << c.language << c.units;
    }
    // The loop ends in Arabic, so English has to be chosen again for the checks below.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    EXPECT_EQ(trPlural(u"tables.msg.added"_s, 1), u"1 table added."_s);
    EXPECT_EQ(trPlural(u"tables.msg.added"_s, 6), u"6 tables added."_s);
}

} // namespace
} // namespace zavod
