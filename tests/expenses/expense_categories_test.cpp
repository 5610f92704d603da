/*
 * Checks how the repository stores, renames, deactivates and lists expense categories, above all
 * how it refuses a name that matches another row once letter case and Arabic spelling are folded.
 * The tests go through repo and then read the raw row back, so both the returned value and the
 * stored one are covered. Duplicates are tried on two levels: the ordinary check before a write,
 * and the unique index when a trigger slips a rival in behind that check. Both must end in the
 * same conflict message.
 */
#include "core/errors.h"
#include "data/database_service.h"
#include "expenses_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ExpenseCategoriesTest : public test::ExpensesTest {
protected:
    // Gives the message of the refusal, or an empty string if the category was stored, so an
    // unexpected success fails the comparison with the wanted text.
    QString createFailure(const QString& name)
    {
        try {
            addCategory(name);
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(ExpenseCategoriesTest, StoresTheNormalisedName)
{
    // The outer blanks go, and the space, no-break space and space in the middle shrink to one
    // plain space.
    const ExpenseCategory stored = addCategory(u"  Office \u00A0 supplies "_s);
    EXPECT_EQ(stored.name, u"Office supplies"_s);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(row(u"expense_categories"_s, stored.id).value(u"name"_s).toString(), u"Office supplies"_s);
}

TEST_F(ExpenseCategoriesTest, RefusesNamesThatFoldToAStoredOne)
{
    addCategory(u"Office supplies"_s);
    const QString tools = addCategory(u"أدوات"_s).id;
    // Deactivating does not free the name: the cases below still collide with this row.
    test::await(repo.deactivateExpenseCategory(tools));
    // A conflict message quotes the spelling already stored, not the one just typed. A name made
    // only of invisible characters counts as missing, and 61 characters is one over the limit.
    const std::pair<QString, QString> cases[] = {
        {u"OFFICE SUPPLIES"_s, u"Expense category \"Office supplies\" already exists"_s},
        {u"ادوات"_s, u"Expense category \"أدوات\" already exists"_s},
        {u"أَدَوات"_s, u"Expense category \"أدوات\" already exists"_s},
        {u"\u200B\u200F\u2066\uFEFF"_s, u"Category name is required"_s},
        {QString(61, u'x'), u"Category name must be at most 60 characters"_s},
        // Seeded on every new database.
        {u"ايجار"_s, u"Expense category \"إيجار\" already exists"_s},
    };
    // Counted after the two additions above, so that a refused name which still left a row behind
    // would show.
    const int before = test::await(repo.listExpenseCategories()).size();
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(createFailure(name), message) << name.toStdString();
    }
    EXPECT_EQ(test::await(repo.listExpenseCategories()).size(), before);
}

TEST_F(ExpenseCategoriesTest, RenameToOwnNameInCapitalsPassesAndStampsTheRow)
{
    const ExpenseCategory rent = addCategory(u"Office rent"_s);
    addCategory(u"Other rent"_s);
    const QString before = row(u"expense_categories"_s, rent.id).value(u"updated_at"_s).toString();
    // The new name folds to the row's own old one, so the duplicate check must leave out the row
    // being renamed.
    test::await(repo.renameExpenseCategory({.id = rent.id, .name = u"OFFICE RENT"_s}));
    const ValueRow after = row(u"expense_categories"_s, rent.id);
    EXPECT_EQ(after.value(u"name"_s).toString(), u"OFFICE RENT"_s);
    EXPECT_NE(after.value(u"updated_at"_s).toString(), before);

    // This name folds to the other row's, so the exclusion of the own row does not help it.
    EXPECT_THROW(
        test::await(repo.renameExpenseCategory({.id = rent.id, .name = u"other RENT"_s})), ConflictException);
}

TEST_F(ExpenseCategoriesTest, MissingIdIsNotFound)
{
    // Caught by hand rather than with EXPECT_THROW because the message, with its id and table
    // name, is checked too.
    try {
        test::await(repo.renameExpenseCategory({.id = u"nope"_s, .name = u"Fresh"_s}));
        FAIL() << "renamed a missing category";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.message(), u"Record nope not found in expense_categories"_s);
    }
    try {
        test::await(repo.deactivateExpenseCategory(u"nope"_s));
        FAIL() << "deactivated a missing category";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.message(), u"Record nope not found in expense_categories"_s);
    }
}

// A second writer that lands between the check and the write: a temporary trigger writes the
// same name first, so only the unique index can refuse.
TEST_F(ExpenseCategoriesTest, DuplicateWrittenPastTheCheckIsTheSameConflict)
{
    test::await(DatabaseService::instance().run([](Connection& c) {
        // The WHEN clause keeps the trigger from answering its own insert. A temporary trigger
        // exists only on the connection that created it.
        c.execute(u"CREATE TEMP TRIGGER race_insert BEFORE INSERT ON expense_categories "
                  u"WHEN NEW.id <> 'rival' BEGIN INSERT INTO expense_categories "
                  u"(id, name, is_active, created_at, updated_at) VALUES ('rival', NEW.name, 1, "
                  u"'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'); END"_s);
    }));
    try {
        addCategory(u"Race"_s);
        FAIL() << "the duplicate was stored";
    } catch (const ConflictException& e) {
        EXPECT_EQ(e.message(), u"Expense category \"Race\" already exists"_s);
    }
    // The rival row was written inside the refused insert, so it has to vanish together with it.
    EXPECT_TRUE(row(u"expense_categories"_s, u"rival"_s).isEmpty());
    // Left in place, the trigger would make the next addCategory fail as well.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"DROP TRIGGER temp.race_insert"_s); }));

    const ExpenseCategory other = addCategory(u"Walk"_s);
    test::await(DatabaseService::instance().run([](Connection& c) {
        // Renaming Walk to Run first turns Travel into Run, so the outer update then meets a name
        // that is already taken.
        c.execute(u"CREATE TEMP TRIGGER race_update BEFORE UPDATE OF name ON expense_categories "
                  u"BEGIN UPDATE expense_categories SET name = NEW.name WHERE name = 'Travel'; END"_s);
    }));
    try {
        test::await(repo.renameExpenseCategory({.id = other.id, .name = u"Run"_s}));
        FAIL() << "the duplicate was stored";
    } catch (const ConflictException& e) {
        EXPECT_EQ(e.message(), u"Expense category \"Run\" already exists"_s);
    }
    // Both rows keep their old names, which shows that the trigger's own update was undone too.
    EXPECT_EQ(row(u"expense_categories"_s, other.id).value(u"name"_s).toString(), u"Walk"_s);
    EXPECT_EQ(row(u"expense_categories"_s, categoryId).value(u"name"_s).toString(), u"Travel"_s);
}

TEST_F(ExpenseCategoriesTest, ListHoldsActiveAndDeactivatedByName)
{
    const QString zulu = addCategory(u"Zulu"_s).id;
    addCategory(u"alpha"_s);
    test::await(repo.deactivateExpenseCategory(zulu));
    QStringList names;
    for (const ExpenseCategory& category : test::await(repo.listExpenseCategories())) {
        // A new database comes with seeded categories, so only the three names under test are
        // kept.
        if (QStringList{u"alpha"_s, u"Travel"_s, u"Zulu"_s}.contains(category.name)) {
            names << category.name + (category.isActive ? u""_s : u" (off)"_s);
        }
    }
    // By character code a lower-case "a" comes after "T" and "Z", so alpha in first place needs an
    // order that ignores case.
    EXPECT_EQ(names, (QStringList{u"alpha"_s, u"Travel"_s, u"Zulu (off)"_s}));
}

} // namespace
} // namespace zavod
