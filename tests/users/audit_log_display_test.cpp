/*
 * Pins down the texts behind the audit log: labels made from stored identifiers, details, the
 * entity and action choices, and the caption of the date range. The label, details and date tests
 * compare literal inputs with literal outputs, while the option test looks at the size and the
 * ends of the lists. The fixture sets the language before each test, because the language lives in
 * a process-wide instance and expected texts such as "Any date" are English.
 */
#include "core/formatting.h"
#include "core/translations.h"
#include "support/table_cases.h"
#include "support/test_environment.h"
#include "users/audit_log_display.h"

#include <gtest/gtest.h>

#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The texts are the English ones whichever test ran before in this process.
class AuditLogDisplay : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(AuditLogDisplay, LabelsAreBuiltFromTheStoredTexts)
{
    // Underscores separate words and empty pieces are dropped, so "_held__order_" gives two words.
    // "___" holds no word at all, and then the stored text comes back unchanged.
    const std::pair<QString, QString> entities[] = {
        {u"product"_s, u"Product"_s},
        {u"customer_transaction"_s, u"Customer Transaction"_s},
        {u"_held__order_"_s, u"Held Order"_s},
        {u"___"_s, u"___"_s},
        {u""_s, u""_s},
        {u"lan_session"_s, u"Lan Session"_s},
    };
    test::expectEach(auditLabel, entities);

    const std::pair<QString, QString> actions[] = {
        {u"user.login_failed"_s, u"User \u00B7 Login Failed"_s},
        {u"system.db_created"_s, u"System \u00B7 Db Created"_s},
        {u"stock.adjust"_s, u"Stock \u00B7 Adjust"_s},
        // Only the first point splits.
        {u"a.b.c"_s, u"A \u00B7 B.c"_s},
        {u"login"_s, u"Login"_s},
    };
    test::expectEach(auditActionLabel, actions);
}

TEST_F(AuditLogDisplay, DetailsShowJsonIndentedInTheirOwnKeyOrderAndOtherTextTrimmed)
{
    // Objects and lists are indented by two spaces but not normalised: "b" stays before "a" and
    // 2.0 keeps its decimal, so a detour through QJsonObject, which sorts its keys, would fail
    // here. Text that is blank after trimming counts as no details.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {u"  {\"b\":1,\"a\":[true,null],\"price\":2.0} "_s,
            u"{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ],\n  \"price\": 2.0\n}"_s},
        {u"[{\"name\":\"\u0634\u0627\u064A\"}]"_s, u"[\n  {\n    \"name\": \"\u0634\u0627\u064A\"\n  }\n]"_s},
        {u"{}"_s, u"{}"_s},
        {u"  Product \"Tea\" updated  "_s, u"Product \"Tea\" updated"_s},
        // JSON, but not an object or a list: shown as written.
        {u" 42 "_s, u"42"_s},
        {u"\"quoted\""_s, u"\"quoted\""_s},
        {u"{\"broken\": "_s, u"{\"broken\":"_s},
        {u" \n\t "_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(auditDetailsShown(stored), shown)
            << "details: " << stored.value_or(u"<none>"_s).toStdString();
    }
}

TEST_F(AuditLogDisplay, ActionOptionsFollowTheChosenEntity)
{
    EXPECT_EQ(auditActionOptions(u"stock_movement"_s), QStringList{u"stock.adjust"_s});
    EXPECT_EQ(
        auditActionOptions(u"sale"_s), (QStringList{u"sale.create"_s, u"sale.return"_s, u"sale.void"_s}));
    // Listed entities without actions of their own.
    EXPECT_TRUE(auditActionOptions(u"return"_s).isEmpty());
    EXPECT_TRUE(auditActionOptions(u"audit_log"_s).isEmpty());

    // Without an entity the whole table of actions is returned. The sizes and the first and last
    // entries below are tied to that table and change with it.
    const QStringList all = auditActionOptions(std::nullopt);
    EXPECT_EQ(all.size(), 46);
    EXPECT_EQ(all.first(), u"product.create"_s);
    EXPECT_EQ(all.last(), u"system.db_created"_s);
    EXPECT_EQ(auditEntityOptions().size(), 20);
    EXPECT_EQ(auditEntityOptions().first(), u"product"_s);
    EXPECT_EQ(auditEntityOptions().last(), u"system"_s);
    // Every action of the table belongs to a listed entity.
    for (const QString& entity : auditEntityOptions()) {
        for (const QString& action : auditActionOptions(entity)) {
            EXPECT_TRUE(all.contains(action)) << action.toStdString();
        }
    }
}

TEST_F(AuditLogDisplay, TheDateRangeButtonNamesItsBounds)
{
    // The bounds are the first and last moments of their days, yet only the dates are shown, day
    // first: 1 March reads 01/03/2026. One open side becomes an ellipsis.
    const QDateTime from = QDate(2026, 3, 1).startOfDay();
    const QDateTime to = QDate(2026, 3, 5).endOfDay();
    EXPECT_EQ(auditDateRangeLabel(std::nullopt, std::nullopt), u"Any date"_s);
    EXPECT_EQ(auditDateRangeLabel(from, to), u"01/03/2026 \u2013 05/03/2026"_s);
    EXPECT_EQ(auditDateRangeLabel(from, std::nullopt), u"01/03/2026 \u2013 \u2026"_s);
    EXPECT_EQ(auditDateRangeLabel(std::nullopt, to), u"\u2026 \u2013 05/03/2026"_s);
}

} // namespace
} // namespace zavod
