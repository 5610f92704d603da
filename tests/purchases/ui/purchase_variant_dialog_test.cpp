/*
 * Tests the variant chooser on its own, with made-up variants handed straight to it instead of
 * read from the database. open() starts a coroutine that runs the dialog and returns once the
 * variants are shown. When the dialog closes, the coroutine stores the chosen variants and sets
 * m_ended, which the tests wait for before they look at m_result.
 */
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "purchases/ui/purchase_form_ui_fixture.h"
#include "purchases/ui/purchase_variant_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Id and barcode are both derived from the name, so "Size 3" has the id "id-Size 3" and the
// barcode "B-Size 3". Tests can then name a row, or search by barcode, without looking anything
// up.
QList<ProductVariant> variantsNamed(const QStringList& names)
{
    QList<ProductVariant> variants;
    for (const QString& name : names) {
        ProductVariant v;
        v.id = u"id-"_s + name;
        v.productId = u"shirt"_s;
        v.name = name;
        v.barcode = u"B-"_s + name;
        variants.append(v);
    }
    return variants;
}

// Counts from 1, so sizes(10) holds both "Size 1" and "Size 10", and a filter on "size 1" finds
// two.
QStringList sizes(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        names.append(u"Size %1"_s.arg(i));
    }
    return names;
}

class PurchaseVariantDialogTest : public test::PurchaseFormUiTest {
protected:
    // Opens the chooser over the window with `variants` and waits for them.
    PurchaseVariantDialog* open(const QList<ProductVariant>& variants)
    {
        Product shirt;
        shirt.id = u"shirt"_s;
        shirt.name = u"Shirt"_s;
        shirt.hasVariants = true;
        // Only the result is cleared here. A test that opens a second dialog has to set m_ended
        // back to false itself, or its next wait would end at once.
        m_result.reset();
        m_runs.push_back(run(variants, shirt));
        PurchaseVariantDialog* dialog = nullptr;
        EXPECT_TRUE(test::waitFor([&] {
            dialog = openDialog<PurchaseVariantDialog>();
            return dialog && !dialog->showsLoading();
        }));
        test::drainEvents();
        return dialog;
    }

    // Takes its arguments by value because the coroutine goes on after open() has returned, when
    // references to open()'s locals would dangle.
    QCoro::Task<> run(QList<ProductVariant> variants, Product product)
    {
        m_result = co_await runPurchaseVariantDialog(
            [variants](QString) -> QCoro::Task<QList<ProductVariant>> { co_return variants; }, product,
            window());
        // Needed beside m_result, which is empty both while the dialog is open and after a cancel.
        // It is set last, so the result is in place once it is true.
        m_ended = true;
    }

    std::optional<QList<ProductVariant>> m_result;
    bool m_ended = false;
    std::vector<QCoro::Task<>> m_runs;
};

TEST_F(PurchaseVariantDialogTest, AFilterAppearsAboveEightVariantsAndTakesTheFocus)
{
    // Eight is the largest count without a filter; nine, below, is the first with one.
    PurchaseVariantDialog* eight = open(variantsNamed(sizes(8)));
    EXPECT_EQ(eight->filterField(), nullptr);
    EXPECT_EQ(eight->shownIds().size(), 8);
    eight->reject();
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_FALSE(m_result);

    m_ended = false;
    PurchaseVariantDialog* nine = open(variantsNamed(sizes(9)));
    ASSERT_NE(nine->filterField(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return nine->filterField()->hasFocus(); }));
    // Typed in lower case to show that the filter ignores case.
    QTest::keyClicks(nine->filterField(), u"size 9"_s);
    EXPECT_EQ(nine->shownIds(), QStringList{u"id-Size 9"_s});
    EXPECT_FALSE(nine->showsSelectAll()); // one variant in view
    nine->filterField()->clear();
    // No name contains "b-", so this match can only come from the barcode.
    QTest::keyClicks(nine->filterField(), u"b-size 3"_s);
    EXPECT_EQ(nine->shownIds(), QStringList{u"id-Size 3"_s});
    nine->filterField()->clear();
    QTest::keyClicks(nine->filterField(), u"xl"_s);
    EXPECT_EQ(nine->emptyText(), trKey(u"purchases.variantNoMatch"_s));
}

TEST_F(PurchaseVariantDialogTest, SelectAllShowsThreeStatesAndHiddenSelectionsAreAdded)
{
    PurchaseVariantDialog* dialog = open(variantsNamed(sizes(10)));
    QCheckBox* all = dialog->selectAllBox();
    ASSERT_TRUE(dialog->showsSelectAll());
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_EQ(dialog->addButton()->text(), trKey(u"purchases.variantAddSelected"_s, {{u"count"_s, u"0"_s}}));

    QTest::mouseClick(dialog->rowBox(u"id-Size 2"_s), Qt::LeftButton);
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(all, Qt::LeftButton); // mixed: selects every one in view
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(dialog->addButton()->text(), trKey(u"purchases.variantAddSelected"_s, {{u"count"_s, u"10"_s}}));

    // The filter stays on until the dialog closes, so the add below happens with eight of the ten
    // variants hidden.
    QTest::keyClicks(dialog->filterField(), u"size 1"_s); // Size 1 and Size 10
    EXPECT_EQ(dialog->shownIds(), (QStringList{u"id-Size 1"_s, u"id-Size 10"_s}));
    EXPECT_EQ(all->checkState(), Qt::Checked);
    QTest::mouseClick(all, Qt::LeftButton); // all in view were selected: only they leave
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    // Ten were selected and the two in view were taken out, which leaves eight.
    EXPECT_EQ(dialog->addButton()->text(), trKey(u"purchases.variantAddSelected"_s, {{u"count"_s, u"8"_s}}));
    EXPECT_TRUE(dialog->addButton()->isEnabled());

    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    ASSERT_TRUE(m_result);
    QStringList added;
    for (const ProductVariant& v : *m_result) {
        added.append(v.name);
    }
    // mid(1, 8) is Size 2 to Size 9: all but Size 1 and Size 10.
    EXPECT_EQ(added, sizes(10).mid(1, 8)); // in the loaded order, the hidden ones included
}

TEST_F(PurchaseVariantDialogTest, AProductWithoutActiveVariantsSaysSoAndAddsNothing)
{
    PurchaseVariantDialog* dialog = open({});
    EXPECT_EQ(dialog->emptyText(), trKey(u"purchases.variantNone"_s));
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    // Called directly because a disabled button takes no click. With nothing selected it must
    // leave the dialog open.
    dialog->addSelected();
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return m_ended; }));
    EXPECT_FALSE(m_result);
}

} // namespace
} // namespace zavod
