/*
 * Checks the choice of variants for one product: loading them, filtering the list, ticking single
 * ones or all in view, and reading back what was chosen. The helper `loaded` builds a selection
 * around a loader that returns a given list, so no database is involved. The filter changes what
 * is in view and what "select all" acts on, while ticked variants stay chosen when the filter
 * hides them.
 */
#include "purchases/purchase_variant_selection.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The id is derived from the name, so a test can toggle a variant by writing "id-" and its name.
ProductVariant variant(const QString& name, std::optional<QString> barcode = std::nullopt)
{
    ProductVariant v;
    v.id = u"id-"_s + name;
    v.productId = u"shirt"_s;
    v.name = name;
    v.barcode = std::move(barcode);
    return v;
}

QStringList names(const QList<ProductVariant>& variants)
{
    QStringList out;
    for (const ProductVariant& v : variants) {
        out.append(v.name);
    }
    return out;
}

class PurchaseVariantSelectionTest : public ::testing::Test {
protected:
    // A selection over `variants` once loaded.
    std::unique_ptr<PurchaseVariantSelection> loaded(QList<ProductVariant> variants)
    {
        Product shirt;
        shirt.id = u"shirt"_s;
        shirt.hasVariants = true;
        // The loader takes the product id by value, so the coroutine owns its copy, and it returns
        // the captured list while noting which product was asked for.
        auto selection = std::make_unique<PurchaseVariantSelection>(
            shirt, [this, variants](QString productId) -> QCoro::Task<QList<ProductVariant>> {
                askedFor.append(productId);
                co_return variants;
            });
        // A selection counts as loading from its construction, even before load() is called.
        EXPECT_TRUE(selection->isLoading());
        test::await(selection->load());
        EXPECT_FALSE(selection->isLoading());
        return selection;
    }

    // Grows by one id with each load in a test, so it has to be checked before `loaded` is called
    // again.
    QStringList askedFor;
};

// Eight variants are still shown without a filter; the ninth brings it up.
TEST_F(PurchaseVariantSelectionTest, AFilterIsOfferedAboveEightVariants)
{
    QList<ProductVariant> eight;
    for (int i = 1; i <= 8; ++i) {
        eight.append(variant(u"V"_s + QString::number(i)));
    }
    EXPECT_FALSE(loaded(eight)->showsFilter());
    EXPECT_EQ(askedFor, QStringList{u"shirt"_s});
    eight.append(variant(u"V9"_s));
    EXPECT_TRUE(loaded(eight)->showsFilter());
}

// Filter text is trimmed and compared without regard to case, as part of a name or as a complete
// barcode.
TEST_F(PurchaseVariantSelectionTest, TheFilterMatchesPartOfTheNameOrTheWholeBarcode)
{
    auto selection = loaded({variant(u"Red / Large"_s, u"R-L"_s), variant(u"Blue / Large"_s, u"B-L"_s),
        variant(u"Red / Small"_s, u"R-S"_s)});
    const std::pair<QString, QStringList> cases[] = {
        {u""_s, {u"Red / Large"_s, u"Blue / Large"_s, u"Red / Small"_s}},
        {u"  red "_s, {u"Red / Large"_s, u"Red / Small"_s}},
        {u"LARGE"_s, {u"Red / Large"_s, u"Blue / Large"_s}}, {u"b-l"_s, {u"Blue / Large"_s}},
        {u"R-"_s, {}}, // barcodes match whole
    };
    for (const auto& [filter, expected] : cases) {
        selection->setFilterText(filter);
        EXPECT_EQ(names(selection->filtered()), expected) << filter.toStdString();
        // "Select all" is offered only for two or more variants in view, so the single match for
        // "b-l" hides it.
        EXPECT_EQ(selection->showsSelectAll(), expected.size() > 1) << filter.toStdString();
    }
    // Relies on the last case above: "R-" matches nothing and is still the active filter, so the
    // text is the one for no match.
    EXPECT_EQ(selection->emptyTextKey(), u"purchases.variantNoMatch"_s);
}

// The state of "select all" is worked out from the variants in view alone, so the same selection
// can read differently under another filter.
TEST_F(PurchaseVariantSelectionTest, SelectAllActsOnTheVariantsInViewAndKeepsHiddenOnes)
{
    auto selection
        = loaded({variant(u"Red S"_s), variant(u"Red M"_s), variant(u"Blue S"_s), variant(u"Blue M"_s)});
    EXPECT_EQ(selection->selectAllState(), SelectAllState::unchecked);
    selection->toggle(u"id-Blue M"_s);
    EXPECT_EQ(selection->selectAllState(), SelectAllState::mixed);
    selection->toggleAll(); // mixed: adds every one in view
    EXPECT_EQ(selection->selectAllState(), SelectAllState::checked);
    EXPECT_EQ(selection->selectedCount(), 4);

    selection->setFilterText(u"red"_s);
    EXPECT_EQ(selection->selectAllState(), SelectAllState::checked);
    selection->toggleAll(); // all in view were selected: only they leave
    EXPECT_EQ(selection->selectAllState(), SelectAllState::unchecked);
    // Four were selected and the two red ones left, so both blue ones remain although the filter
    // hides them.
    EXPECT_EQ(names(selection->chosen()), (QStringList{u"Blue S"_s, u"Blue M"_s}));

    selection->setFilterText(u"blue"_s);
    EXPECT_EQ(selection->selectAllState(), SelectAllState::checked);
    selection->toggle(u"id-Blue S"_s);
    EXPECT_EQ(selection->selectAllState(), SelectAllState::mixed);
}

// The ticks are made in the order D, A, C, but the chosen list follows the loaded order and
// includes A and D, which the filter hides.
TEST_F(PurchaseVariantSelectionTest, SelectionsHiddenByTheFilterAreAddedInTheLoadedOrder)
{
    auto selection = loaded({variant(u"A"_s), variant(u"B"_s), variant(u"C"_s), variant(u"D"_s)});
    selection->toggle(u"id-D"_s);
    selection->toggle(u"id-A"_s);
    selection->setFilterText(u"c"_s);
    selection->toggle(u"id-C"_s);
    EXPECT_EQ(names(selection->chosen()), (QStringList{u"A"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(selection->selectedCount(), 3);
    selection->toggle(u"id-C"_s);
    EXPECT_EQ(selection->selectedCount(), 2);
}

// An empty product gets a different text from a filter without matches, and toggling all does
// nothing.
TEST_F(PurchaseVariantSelectionTest, NoVariantsToLoadSaysThereAreNone)
{
    auto selection = loaded({});
    EXPECT_TRUE(selection->filtered().isEmpty());
    EXPECT_FALSE(selection->showsSelectAll());
    EXPECT_EQ(selection->emptyTextKey(), u"purchases.variantNone"_s);
    selection->toggleAll();
    EXPECT_TRUE(selection->chosen().isEmpty());
}

} // namespace
} // namespace zavod
