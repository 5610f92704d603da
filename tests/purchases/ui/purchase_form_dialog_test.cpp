/*
 * Drives the purchase form with key presses and clicks while the test plays the part of its data
 * sources. Searches and record calls made through late.sources() stay open until the test answers
 * them by index, which lets it look at the form in between or answer out of order. Those indexes
 * count from the start of a test, and typing one character starts one search. Suppliers are stored
 * for real and reach the chooser on their own, so tests wait for its item count.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "purchases/purchase_supplier_choices.h"
#include "purchases/ui/purchase_form_ui_fixture.h"
#include "purchases/ui/purchase_line_number_field.h"
#include "purchases/ui/purchase_lines_table.h"
#include "purchases/ui/purchase_product_picker.h"
#include "purchases/ui/purchase_variant_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The name is the id with its first letter raised, "tea" giving "Tea", so the id must not be
// empty.
PurchasePickItem productItem(const QString& id, qint64 cost, std::optional<QString> barcode = std::nullopt)
{
    PurchasePickItem item;
    item.product.id = id;
    item.product.name = id.at(0).toUpper() + id.mid(1);
    item.product.costPrice = cost;
    item.product.barcode = std::move(barcode);
    return item;
}

PurchasePickItem variantItem(const QString& productId, const QString& variantId, qint64 cost,
    std::optional<QString> barcode = std::nullopt)
{
    // The product gets cost 0 and a barcode of its own, such as "P-shirt", so a cost of 900 or a
    // barcode "777" on a line can only have come from the variant.
    PurchasePickItem item = productItem(productId, 0, u"P-"_s + productId);
    item.product.hasVariants = true;
    ProductVariant variant;
    variant.id = variantId;
    variant.productId = productId;
    variant.name = variantId;
    variant.costPrice = cost;
    variant.barcode = std::move(barcode);
    item.variant = variant;
    return item;
}

class PurchaseFormDialogTest : public test::PurchaseFormUiTest {
protected:
    // Types `text`, answers its search with `items` and presses Enter in the search field.
    void scan(PurchaseFormDialog* form, const QString& text, const QList<PurchasePickItem>& items)
    {
        // Marks where this scan's searches begin, so those of earlier scans are not answered
        // again.
        const qsizetype before = late.searched.size();
        typeSearch(form, text);
        // Enter comes before any answer, as with a barcode scanner, so the form has to remember it
        // until the result arrives.
        QTest::keyClick(form->picker()->field(), Qt::Key_Return);
        // Each typed character searched; only the answer for the whole text counts.
        late.answerSearch(static_cast<int>(late.searched.size() - 1), items);
        // The searches for the shorter texts are answered last and with nothing. For "555" the
        // third search is answered first, then the first two, and these late answers must not undo
        // the added line.
        for (qsizetype i = before; i + 1 < late.searched.size(); ++i) {
            late.answerSearch(static_cast<int>(i), {});
        }
        test::drainEvents();
    }
};

TEST_F(PurchaseFormDialogTest, ScanningTheSameProductTwiceShowsOneLineOfTwo)
{
    PurchaseFormDialog* form = openForm(late.sources());
    // Focus arrives with window events, so it is waited for.
    ASSERT_TRUE(test::waitFor([&] { return form->picker()->field()->hasFocus(); }));
    EXPECT_TRUE(form->lines()->showsHint());

    scan(form, u"555"_s, {productItem(u"tea"_s, 500, u"555"_s)});
    const QString tea = keyOf(u"tea"_s);
    ASSERT_EQ(form->lines()->rowKeys(), QStringList{tea});
    // Kept to compare with the field shown after the second scan.
    PurchaseLineNumberField* firstField = form->lines()->qtyField(tea);
    EXPECT_EQ(firstField->text(), u"1"_s);
    EXPECT_EQ(form->lines()->barcodeText(tea), u"555"_s);
    EXPECT_TRUE(form->picker()->field()->text().isEmpty());
    EXPECT_TRUE(form->picker()->field()->hasFocus());

    scan(form, u"555"_s, {productItem(u"tea"_s, 500, u"555"_s)});
    EXPECT_EQ(form->lines()->rowKeys(), QStringList{tea});
    // A quantity changed from outside the row brings a new field. The old pointer is only
    // compared, never followed, as its widget may be gone.
    EXPECT_NE(form->lines()->qtyField(tea), firstField);
    EXPECT_EQ(form->lines()->qtyField(tea)->text(), u"2"_s);
    // Two at 500 make 1000.
    EXPECT_EQ(form->lines()->lineTotalText(tea), ltrIsolate(formatMoney(1000)));
    // Enter in the search never records.
    EXPECT_TRUE(late.recorded.isEmpty());
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_FALSE(formResult());
}

TEST_F(PurchaseFormDialogTest, ARowKeepsWhatWasTypedInItWhileOtherLinesComeAndGo)
{
    PurchaseFormDialog* form = openForm(late.sources());
    scan(form, u"tea"_s, {productItem(u"tea"_s, 500)});
    const QString tea = keyOf(u"tea"_s);
    PurchaseLineNumberField* qty = form->lines()->qtyField(tea);
    qty->edit()->selectAll();
    QTest::keyClicks(qty->edit(), u"0x"_s); // "x" cannot get in
    EXPECT_EQ(qty->text(), u"0"_s);
    // A typed 0 stays on the screen, but the draft keeps its last quantity, 1.
    EXPECT_EQ(form->state().draft().lines.at(0).qty, 1);
    QLineEdit* cost = form->lines()->costField(tea)->edit();
    cost->selectAll();
    QTest::keyClicks(cost, u"7.5"_s);
    // The total follows the draft: 750 times 1, not times the 0 on the screen.
    EXPECT_EQ(form->lines()->lineTotalText(tea), ltrIsolate(formatMoney(750)));

    scan(form, u"cola"_s, {productItem(u"cola"_s, 300)});
    const QString cola = keyOf(u"cola"_s);
    EXPECT_EQ(form->lines()->rowKeys(), (QStringList{tea, cola}));
    // The same widget has to survive. A rebuilt row would take its text from the draft and show 1
    // instead of the typed 0.
    EXPECT_EQ(form->lines()->qtyField(tea), qty);
    EXPECT_EQ(qty->text(), u"0"_s);
    QTest::mouseClick(form->lines()->removeButton(tea), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(form->lines()->rowKeys(), QStringList{cola});
    // Only the cola at 300 is left.
    EXPECT_EQ(form->subtotalText(), ltrIsolate(formatMoney(300)));
}

TEST_F(PurchaseFormDialogTest, RemovingTheOnlyLineShowsTheHintAndRecordingThenAsksForALine)
{
    PurchaseFormDialog* form = openForm(late.sources());
    scan(form, u"tea"_s, {productItem(u"tea"_s, 500)});
    EXPECT_FALSE(form->lines()->showsHint());
    QTest::mouseClick(form->lines()->removeButton(keyOf(u"tea"_s)), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(form->lines()->showsHint());

    // Without a line the form stops at a notification, before the record source is called.
    QTest::mouseClick(form->recordButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(lastNotification().title, trKey(u"purchases.notifyTitle"_s));
    EXPECT_EQ(lastNotification().message, trKey(u"purchases.addAtLeastOneLine"_s));
    EXPECT_TRUE(late.recorded.isEmpty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PurchaseFormDialogTest, TheTotalsShowTheCappedAmounts)
{
    PurchaseFormDialog* form = openForm(late.sources());
    scan(form, u"tea"_s, {productItem(u"tea"_s, 1000)});
    EXPECT_TRUE(form->discountText().isEmpty());
    QTest::keyClicks(form->discountField()->lineEdit(), u"1a2"_s);
    EXPECT_EQ(form->discountField()->text(), u"12"_s); // letters are dropped
    // A discount of 12 is 1200, more than the subtotal of 1000, so 1000 is taken off and the total
    // ends at 0. The field itself still reads 12.
    EXPECT_EQ(form->discountText(), ltrIsolate(formatMoney(-1000)));
    EXPECT_EQ(form->totalText(), ltrIsolate(formatMoney(0)));
    EXPECT_EQ(form->unpaidText(), ltrIsolate(formatMoney(0)));

    // Now 2 takes 200 off 1000 and leaves 800. The 50 paid is 5000, which is capped at that total,
    // so nothing is unpaid and the draft holds 800.
    form->discountField()->lineEdit()->clear();
    QTest::keyClicks(form->discountField()->lineEdit(), u"2"_s);
    QTest::keyClicks(form->paymentField()->lineEdit(), u"50"_s);
    EXPECT_EQ(form->subtotalText(), ltrIsolate(formatMoney(1000)));
    EXPECT_EQ(form->discountText(), ltrIsolate(formatMoney(-200)));
    EXPECT_EQ(form->totalText(), ltrIsolate(formatMoney(800)));
    EXPECT_EQ(form->unpaidText(), ltrIsolate(formatMoney(0)));
    EXPECT_EQ(form->state().draft().paidAmount, 800);
}

TEST_F(PurchaseFormDialogTest, CloseAndEscapeDoNothingWhileTheRecordRunsAndAFailureKeepsTheForm)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    PurchaseFormDialog* form = openForm(late.sources());
    // The walk-in option and Acme make two items.
    ASSERT_TRUE(test::waitFor([&] { return form->supplierChoice()->count() == 2; }));
    form->supplierChoice()->setCurrentIndex(1);
    // Qt emits activated only when a user picks an item, not for setCurrentIndex, so the test
    // emits it itself.
    Q_EMIT form->supplierChoice()->activated(1);
    scan(form, u"tea"_s, {productItem(u"tea"_s, 1000)});
    QTest::keyClicks(form->invoiceField()->lineEdit(), u"INV-9"_s);
    // Enter in another field records.
    QTest::keyClick(form->invoiceField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return late.recorded.size() == 1; }));
    EXPECT_EQ(late.recorded[0].supplierId, acme.id);
    EXPECT_EQ(late.recorded[0].invoiceRef, u"INV-9"_s);
    // The purchase is wholly unpaid, but it names a supplier, so no question is asked. The walk-in
    // test below covers the other case.
    EXPECT_TRUE(dialogs().confirmRequests.isEmpty());
    EXPECT_TRUE(form->recordButton()->isLoading());
    EXPECT_FALSE(form->closeButton()->isEnabled());
    // Both ways out are tried while the record call is still open: the key and a direct reject().
    QTest::keyClick(form, Qt::Key_Escape);
    form->reject();
    test::drainEvents();
    EXPECT_TRUE(form->isVisible());

    // An empty answer stands for a failed record. The form must become usable again with its
    // supplier invoice and line intact.
    late.answerRecord(0, std::nullopt);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->recordButton()->isLoading());
    EXPECT_TRUE(form->closeButton()->isEnabled());
    EXPECT_EQ(form->invoiceField()->text(), u"INV-9"_s);
    EXPECT_EQ(form->lines()->rowKeys(), QStringList{keyOf(u"tea"_s)});

    // The second attempt is a new call with index 1, and a returned purchase closes the form with
    // true.
    QTest::mouseClick(form->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return late.recorded.size() == 2; }));
    late.answerRecord(1, Purchase{});
    ASSERT_TRUE(test::waitFor([&] { return formResult().has_value(); }));
    EXPECT_EQ(formResult(), true);
}

TEST_F(PurchaseFormDialogTest, AWalkInPurchaseLeftUnpaidAsksAndDecliningKeepsTheForm)
{
    PurchaseFormDialog* form = openForm(late.sources());
    scan(form, u"tea"_s, {productItem(u"tea"_s, 1000)});
    // Paying 700 of 1000 leaves the 300 named in the question.
    QTest::keyClicks(form->paymentField()->lineEdit(), u"7"_s);
    // The answer is queued before the click, because the scripted dialog service has to have it
    // when the form asks.
    dialogs().confirmAnswers.enqueue(false);
    QTest::mouseClick(form->recordButton(), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests[0].message,
        trKey(u"purchases.noSupplierMessage"_s, {{u"amount"_s, formatMoney(300)}}));
    EXPECT_TRUE(late.recorded.isEmpty());
    EXPECT_TRUE(form->isVisible());
    // The result stays empty while the form is open, which differs from the false that closing
    // gives.
    EXPECT_FALSE(formResult());

    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return formResult().has_value(); }));
    EXPECT_EQ(formResult(), false);
}

TEST_F(PurchaseFormDialogTest, TheSupplierChooserOffersEverySupplierAndFollowsNewOnes)
{
    for (int i = 1; i <= 250; ++i) {
        // Padding to three digits, "Supplier 001", makes the order by name match the order by
        // number.
        addSupplier(u"Supplier %1"_s.arg(i, 3, 10, QLatin1Char('0')));
    }
    PurchaseFormDialog* form = openForm(late.sources());
    QComboBox* choice = form->supplierChoice();
    // The walk-in option comes first, so 250 suppliers make 251 items and supplier 250 sits at
    // index 250.
    ASSERT_TRUE(test::waitFor([&] { return choice->count() == 251; }));
    EXPECT_EQ(choice->itemText(0), trKey(u"purchases.supplierWalkInOption"_s));
    EXPECT_EQ(choice->itemText(250), u"Supplier 250"_s);
    choice->setCurrentIndex(250);
    Q_EMIT choice->activated(250);
    const QString chosen = *form->state().draft().supplierId;

    // "AAA New" sorts ahead of the other suppliers and takes index 1. The chosen supplier moves
    // from 250 to 251, so a chooser that kept the index instead of the id would now name another
    // supplier.
    Supplier added;
    added.name = u"AAA New"_s;
    test::await(suppliers.createSupplier(added));
    ASSERT_TRUE(test::waitFor([&] { return choice->count() == 252; }));
    EXPECT_EQ(choice->itemText(1), u"AAA New"_s);
    // The choice stays on the supplier it named.
    EXPECT_EQ(choice->currentIndex(), 251);
    EXPECT_EQ(form->state().draft().supplierId, chosen);
}

TEST_F(PurchaseFormDialogTest, AVariantFoundByItsBarcodeIsAddedAtOnceAndItsProductAsksForVariants)
{
    PurchaseFormDialog* form = openForm(late.sources());
    // Without its variant the item stands for the product as a whole, with hasVariants still set,
    // so picking it has to ask which variant is meant.
    PurchasePickItem product = variantItem(u"shirt"_s, u"L"_s, 0);
    product.variant.reset();
    const QList<PurchasePickItem> answer{variantItem(u"shirt"_s, u"L"_s, 900, u"777"_s), product};
    typeSearch(form, u"777"_s);
    EXPECT_TRUE(form->picker()->showsProgress());
    // "777" started searches 0, 1 and 2, and only the last one matches the full text.
    late.answerSearch(2, answer);
    ASSERT_EQ(form->picker()->rowCount(), 2);
    EXPECT_EQ(form->picker()->rowTitle(0), u"Shirt \u2014 L"_s);
    EXPECT_TRUE(form->picker()->rowAddsAtOnce(0));
    EXPECT_EQ(form->picker()->rowTitle(1), u"Shirt"_s);
    EXPECT_FALSE(form->picker()->rowAddsAtOnce(1));
    EXPECT_FALSE(form->picker()->showsProgress());

    // Clearing the field while a search runs empties the list at once.
    typeSearch(form, u"8"_s);
    form->picker()->field()->clear();
    EXPECT_FALSE(form->picker()->showsResults());
    // Search 3 is answered after the field was cleared, so its rows must not appear.
    late.answerSearch(3, answer);
    EXPECT_FALSE(form->picker()->showsResults());

    typeSearch(form, u"7"_s);
    // Index 4 also shows that clearing the field started no search.
    late.answerSearch(4, answer);
    QTest::mouseClick(form->picker()->row(0), Qt::LeftButton);
    test::drainEvents();
    const QString large = keyOf(u"shirt"_s, u"L"_s);
    ASSERT_EQ(form->lines()->rowKeys(), QStringList{large});
    EXPECT_EQ(form->lines()->barcodeText(large), u"777"_s);
    EXPECT_EQ(form->state().draft().lines.at(0).unitCost, 900);
    EXPECT_EQ(form->lines()->nameText(large), u"Shirt \u2014 L"_s);

    // The chooser is offered M while L is already on the form, so a line added by mistake would
    // show up as a second key.
    late.variants = {variantItem(u"shirt"_s, u"M"_s, 800).variant.value()};
    typeSearch(form, u"7"_s);
    late.answerSearch(5, answer);
    QTest::mouseClick(form->picker()->row(1), Qt::LeftButton);
    PurchaseVariantDialog* chooser = nullptr;
    // The chooser opens only after the variants have been fetched; the condition stores the
    // pointer as soon as it is found.
    ASSERT_TRUE(test::waitFor([&] { return (chooser = openDialog<PurchaseVariantDialog>()) != nullptr; }));
    EXPECT_EQ(form->lines()->rowKeys(), QStringList{large});
    // Leaving the chooser adds nothing and puts the focus back in the search field, ready for the
    // next product.
    chooser->reject();
    test::drainEvents();
    EXPECT_EQ(form->lines()->rowKeys(), QStringList{large});
    EXPECT_TRUE(form->picker()->field()->hasFocus());
}

} // namespace
} // namespace zavod
