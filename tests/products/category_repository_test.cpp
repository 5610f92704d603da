/*
 * Exercises the category repository against a real database: name clashes, updates, and taking
 * categories out of use and back. Each test works through the repository's own calls, then reads
 * the tables, the audit log or the collected events to see what was really written. Refused writes
 * are checked by exception type and, where users see it, by the exact message.
 */
#include "catalogue_fixture.h"
#include "core/errors.h"
#include "products/category_repository.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CategoryRepositoryTest : public test::CatalogueTest {
protected:
    CategoryRepository categories;
};

TEST_F(CategoryRepositoryTest, NamesClashWithoutRegardToLetterCaseExceptWithTheirOwnRow)
{
    // A new database already has a category, so the final count is taken relative to this one.
    const int seeded = scalar(u"SELECT COUNT(*) FROM categories"_s).toInt();
    const Category drinks = test::await(categories.create(Category{.name = u"Drinks"_s}));
    try {
        test::await(categories.create(Category{.name = u"drinks"_s}));
        ADD_FAILURE() << "a second Drinks was created";
    } catch (const ConflictException& e) {
        EXPECT_EQ(e.message(), u"Category \"drinks\" already exists"_s);
    }
    Category same = drinks;
    same.description = u"Cold and hot"_s;
    // Saving Drinks under its unchanged name must pass, so the clash check has to leave out the
    // row being updated.
    EXPECT_NO_THROW(test::await(categories.update(same)));

    const Category food = test::await(categories.create(Category{.name = u"Food"_s}));
    Category clash = food;
    clash.name = u"DRINKS"_s;
    EXPECT_THROW(test::await(categories.update(clash)), ConflictException);
    // Without an id any row named Food counts as a clash; the next call passes Food's own id and
    // is let through.
    EXPECT_THROW(test::await(categories.ensureNameFree(u"food"_s)), ConflictException);
    EXPECT_NO_THROW(test::await(categories.ensureNameFree(u"food"_s, food.id)));
    // Only Drinks and Food were added: the refused create left no row behind.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories"_s).toInt(), seeded + 2);
}

TEST_F(CategoryRepositoryTest, UpdateWritesNameParentAndDescriptionButNeverItselfAsParent)
{
    const Category top = test::await(categories.create(Category{.name = u"Top"_s}));
    Category child = test::await(categories.create(Category{.name = u"Child"_s, .description = u"x"_s}));
    child.parentId = top.id;
    // A cleared description must overwrite the stored "x" with NULL, not leave the old text in
    // place.
    child.description.reset();
    child.name = u"Kids"_s;
    test::await(categories.update(child));
    const ValueRow row = rows(u"SELECT * FROM categories WHERE id = ?"_s, {child.id}).first();
    EXPECT_EQ(row.value(u"name"_s).toString(), u"Kids"_s);
    EXPECT_EQ(row.value(u"parent_id"_s).toString(), top.id);
    EXPECT_TRUE(row.value(u"description"_s).isNull());

    Category loop = child;
    loop.parentId = child.id;
    try {
        test::await(categories.update(loop));
        ADD_FAILURE() << "a category became its own parent";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.message(), u"A category cannot be its own parent"_s);
    }
    // Has a free name and a parent other than itself, so the unknown id is the only reason left to
    // refuse it.
    Category missing = child;
    missing.id = u"gone"_s;
    missing.name = u"Gone"_s;
    EXPECT_THROW(test::await(categories.update(missing)), NotFoundException);
}

TEST_F(CategoryRepositoryTest, DeactivatedCategoriesLeaveTheListButTheirProductsKeepThem)
{
    // A new database holds the active category "General".
    const Category b = test::await(categories.create(Category{.name = u"bakery"_s}));
    const Category a = test::await(categories.create(Category{.name = u"Apples"_s}));
    test::await(categories.create(Category{.name = u"Cheese"_s}));
    Product bread = addProduct(u"Bread"_s);
    bread.categoryId = b.id;
    // This write concerns a product; the checks below select category entries and events only, so
    // it does not disturb their counts.
    test::await(repo.update(bread));

    test::await(categories.deactivate(b.id));
    QStringList listed;
    for (const Category& c : test::await(categories.listActive())) {
        listed << c.name;
    }
    // Creation order was bakery, Apples, Cheese, with General there before them, so this also
    // shows that the list is sorted by name.
    EXPECT_EQ(listed, (QStringList{u"Apples"_s, u"Cheese"_s, u"General"_s}));
    EXPECT_EQ(test::await(repo.getById(bread.id))->categoryId, b.id);
    test::await(categories.reactivate(b.id));
    // General and the three created here, with bakery back among them.
    EXPECT_EQ(test::await(categories.listActive()).size(), 4);

    const std::pair<QString, QString> expected[] = {
        {u"category.create"_s, u"Category \"bakery\" created"_s},
        {u"category.create"_s, u"Category \"Apples\" created"_s},
        {u"category.create"_s, u"Category \"Cheese\" created"_s},
        {u"category.deactivate"_s, u"Category deactivated"_s},
        {u"category.reactivate"_s, u"Category reactivated"_s},
    };
    const ValueRows audit
        = rows(u"SELECT action, details, entity FROM audit_logs WHERE entity = 'category' ORDER BY rowid"_s);
    // Stops the test on a wrong count, since the loop below indexes both lists up to 4.
    ASSERT_EQ(audit.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(audit[i].value(u"action"_s).toString(), expected[i].first);
        EXPECT_EQ(audit[i].value(u"details"_s).toString(), expected[i].second);
    }
    const QList<DataChangeEvent> announced = eventsOf(DataDomain::categories);
    ASSERT_EQ(announced.size(), 5);
    // Index 3 follows the three creates, so it is the deactivation and must carry bakery's id.
    EXPECT_EQ(announced[3], (DataChangeEvent{DataDomain::categories, u"category.deactivate"_s, b.id}));
    EXPECT_NE(a.id, b.id);
}

} // namespace
} // namespace zavod
