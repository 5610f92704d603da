/*
 * Walks one purchase from the search field to the database through key and mouse events, so the
 * form, the variant chooser and the stored rows are checked together. Searching, loading variants
 * and recording finish later than the event that starts them, so each such step waits for its
 * effect before the next one reads the form. The steps build on one another: the scanned lines,
 * the variants ticked in the chooser and the typed cost, discount and payment all feed the sums
 * checked on the form and then again in the tables.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "purchases/ui/purchase_form_ui_fixture.h"
#include "purchases/ui/purchase_line_number_field.h"
#include "purchases/ui/purchase_lines_table.h"
#include "purchases/ui/purchase_product_picker.h"
#include "purchases/ui/purchase_variant_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PurchaseFormEndToEndTest : public test::PurchaseFormUiTest {
protected:
    // The index of the first result row titled `title` once the search has answered, or -1.
    int resultRow(PurchaseFormDialog* form, const QString& title, bool addsAtOnce)
    {
        // Stays -1 when the wait runs out. The wait's own result is dropped, so a caller must
        // check the index before using it as a row.
        int found = -1;
        test::waitFor([&] {
            for (int i = 0; i < form->picker()->rowCount(); ++i) {
                if (form->picker()->rowTitle(i) == title && form->picker()->rowAddsAtOnce(i) == addsAtOnce) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Types a code, presses Return as a scanner does, and waits for the line of `key` to reach
    // exactly `qty`. Waiting for the quantity and not just for the line is what tells a second
    // scan of the same code from the first: the line is there already, and only the change from 1
    // to 2 shows the scan has landed.
    void scanAndWait(PurchaseFormDialog* form, const QString& code, const QString& key, double qty)
    {
        typeSearch(form, code);
        QTest::keyClick(form->picker()->field(), Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] {
            const QList<PurchaseLineDraft>& lines = form->state().draft().lines;
            // A line key is the product id alone, or the product id, the character 0x1f and the
            // variant id. It is split here because the lookup takes the two apart, with nullopt
            // for a product without a variant.
            const qsizetype at = findPurchaseLine(lines, key.section(QChar(0x1f), 0, 0),
                key.contains(QChar(0x1f)) ? std::optional(key.section(QChar(0x1f), 1)) : std::nullopt);
            return at >= 0 && lines.at(at).qty == qty;
        })) << code.toStdString();
        test::drainEvents();
    }
};

TEST_F(PurchaseFormEndToEndTest, ScansAndTheVariantChooserFillAPurchaseThatIsRecordedAndReceived)
{
    const Product tea = addProduct(u"Tea"_s, 500, u"4001"_s);
    const Product shirt = addProduct(u"Shirt"_s, 0);
    const QString small = addVariant(shirt.id, u"Small"_s, 700, u"S-1"_s, true, 0);
    // Medium has no barcode, so the test can reach it only through the chooser.
    const QString medium = addVariant(shirt.id, u"Medium"_s, 750, std::nullopt, true, 1);
    const QString large = addVariant(shirt.id, u"Large"_s, 800, u"L-1"_s, true, 2);
    const Supplier acme = addSupplier(u"Acme"_s);

    PurchaseFormDialog* form = openForm(PurchaseFormSources::of(&controller()));
    const QString smallKey = keyOf(shirt.id, small);
    scanAndWait(form, u"S-1"_s, smallKey, 1);
    EXPECT_EQ(form->lines()->barcodeText(smallKey), u"S-1"_s);
    scanAndWait(form, u"S-1"_s, smallKey, 2);
    EXPECT_EQ(form->lines()->qtyField(smallKey)->text(), u"2"_s);
    scanAndWait(form, u"4001"_s, keyOf(tea.id), 1);

    typeSearch(form, u"Shi"_s);
    // Asks for the row that does not add at once, since that is the one that opens the chooser.
    const int row = resultRow(form, u"Shirt"_s, false);
    ASSERT_GE(row, 0);
    QTest::mouseClick(form->picker()->row(row), Qt::LeftButton);
    PurchaseVariantDialog* chooser = nullptr;
    // The dialog can be up before its variants are, so the wait asks for both. `chooser` is looked
    // up afresh on each try and holds the dialog once the wait succeeds.
    ASSERT_TRUE(test::waitFor([&] {
        chooser = openDialog<PurchaseVariantDialog>();
        return chooser && !chooser->showsLoading();
    }));
    EXPECT_EQ(chooser->shownIds(), (QStringList{small, medium, large}));
    // Large is ticked before Medium on purpose: the lines checked below come in the chooser's
    // order, not in the order of the clicks.
    QTest::mouseClick(chooser->rowBox(large), Qt::LeftButton);
    QTest::mouseClick(chooser->rowBox(medium), Qt::LeftButton);
    QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return form->state().draft().lines.size() == 4; }));
    test::drainEvents();
    EXPECT_EQ(form->lines()->rowKeys(),
        (QStringList{smallKey, keyOf(tea.id), keyOf(shirt.id, medium), keyOf(shirt.id, large)}));

    // The large ones cost more this time.
    QLineEdit* largeCost = form->lines()->costField(keyOf(shirt.id, large))->edit();
    // Without the selection the typed digits would join the cost already in the field instead of
    // replacing it.
    largeCost->selectAll();
    QTest::keyClicks(largeCost, u"8.20"_s);
    // One supplier was added, so two entries mean the list has loaded, with Acme at index 1.
    ASSERT_TRUE(test::waitFor([&] { return form->supplierChoice()->count() == 2; }));
    form->supplierChoice()->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test sends it itself.
    Q_EMIT form->supplierChoice()->activated(1);
    QTest::keyClicks(form->discountField()->lineEdit(), u"1.50"_s);
    QTest::keyClicks(form->paymentField()->lineEdit(), u"10"_s);
    // 2 × 7.00 + 5.00 + 7.50 + 8.20 = 34.70, less 1.50
    EXPECT_EQ(form->subtotalText(), ltrIsolate(formatMoney(3470)));
    EXPECT_EQ(form->totalText(), ltrIsolate(formatMoney(3320)));
    // 33.20 less the 10.00 paid now leaves 23.20.
    EXPECT_EQ(form->unpaidText(), ltrIsolate(formatMoney(2320)));

    QTest::mouseClick(form->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return formResult().has_value(); }));
    EXPECT_EQ(formResult(), true);
    // Part of the total is unpaid, but a supplier is named, so the form records without asking
    // anything.
    EXPECT_TRUE(dialogs().confirmRequests.isEmpty());

    const ValueRows stored = rows(u"SELECT purchase_no, supplier_id, subtotal, discount_amount, total, "
                                  u"paid_amount, payment_method FROM purchases"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0][u"purchase_no"_s].toString().startsWith(u"PUR-"_s));
    EXPECT_EQ(stored[0][u"supplier_id"_s].toString(), acme.id);
    EXPECT_EQ(stored[0][u"subtotal"_s].toLongLong(), 3470);
    EXPECT_EQ(stored[0][u"discount_amount"_s].toLongLong(), 150);
    EXPECT_EQ(stored[0][u"total"_s].toLongLong(), 3320);
    EXPECT_EQ(stored[0][u"paid_amount"_s].toLongLong(), 1000);
    EXPECT_EQ(stored[0][u"payment_method"_s].toString(), u"cash"_s);

    // coalesce gives the variant's id where there is one and the product's id otherwise, so Tea
    // fits in the same column. Ordering by rowid gives the order of insertion, which lets the test
    // match movements to lines by position.
    const ValueRows moved = rows(u"SELECT coalesce(variant_id, product_id) AS item, qty FROM stock_movements "
                                 u"WHERE type = 'purchase' ORDER BY rowid"_s);
    ASSERT_EQ(moved.size(), 4);
    EXPECT_EQ(moved[0][u"item"_s].toString(), small);
    EXPECT_EQ(moved[0][u"qty"_s].toDouble(), 2);
    EXPECT_EQ(moved[1][u"item"_s].toString(), tea.id);
    // The 8.20 typed on the line has replaced the 8.00 that Large was created with.
    EXPECT_EQ(rows(u"SELECT stock_qty, cost_price FROM product_variants WHERE id = ?"_s,
                  {large})[0][u"cost_price"_s]
                  .toLongLong(),
        820);
    EXPECT_EQ(
        rows(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {small})[0][u"stock_qty"_s].toDouble(),
        2);
    // The unpaid 23.20 ends up on the supplier's balance.
    EXPECT_EQ(
        rows(u"SELECT balance FROM suppliers WHERE id = ?"_s, {acme.id})[0][u"balance"_s].toLongLong(), 2320);
}

} // namespace
} // namespace zavod
