/*
 * Checks the product search of the purchases screen through its controller: by barcode, by the
 * start of a name, and the loading of a product's variants. Each test adds products and variants,
 * awaits a search and compares the rows and their order. A search without matches gives an empty
 * list silently, while a failing one also gives an empty list but leaves a notification and a log
 * entry.
 */
#include "purchases_screen_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PurchaseSearchTest : public test::PurchasesScreenTest {
protected:
    // Each item as "<product>" or "<product>/<variant>".
    QStringList itemsFor(const QString& text)
    {
        QStringList shown;
        for (const PurchasePickItem& item : test::await(controller().searchPurchaseItems(text))) {
            shown.append(item.variant ? item.product.name + u'/' + item.variant->name : item.product.name);
        }
        return shown;
    }
};

// A scanned variant barcode gives two rows: the variant, ready to add, and its product, from which
// another variant can be chosen.
TEST_F(PurchaseSearchTest, AVariantBarcodeListsTheVariantFirstAndItsProductAgainBelowIt)
{
    const Product shirt = addProduct(u"Shirt"_s, 500, u"SH-000"_s);
    addVariant(shirt.id, u"Small"_s, 400, u"4006381333931"_s);
    const QString large = addVariant(shirt.id, u"Large"_s, 450, u"4006381333948"_s);
    // This barcode only begins with the searched one, so it shows that barcodes are compared
    // whole.
    addProduct(u"Soap"_s, 90, u"4006381333948-X"_s);

    // The spaces around the code must be trimmed before it is compared.
    const QList<PurchasePickItem> items = test::await(controller().searchPurchaseItems(u" 4006381333948 "_s));
    ASSERT_EQ(items.size(), 2);
    ASSERT_TRUE(items[0].variant.has_value());
    EXPECT_EQ(items[0].variant->id, large);
    EXPECT_EQ(items[0].variant->costPrice, 450);
    EXPECT_EQ(items[0].product.id, shirt.id);
    EXPECT_TRUE(items[0].isAddable());
    EXPECT_EQ(items[1].product.id, shirt.id);
    EXPECT_FALSE(items[1].variant.has_value());
    EXPECT_FALSE(items[1].isAddable()) << "the product row opens the variant choice";
}

TEST_F(PurchaseSearchTest, FindsByNameStartProductBarcodeAndLiteralWildcards)
{
    addProduct(u"Cola"_s, 100, u"5000112637922"_s);
    addProduct(u"Cocoa"_s);
    addProduct(u"Hot cola"_s);
    addProduct(u"100% Juice"_s);
    addProduct(u"100 Grams"_s);
    // In SQL LIKE, % and _ are wildcards. Unless they are escaped, "100%" would also find "100
    // Grams" and "A_" would also find "AXB tape".
    addProduct(u"A_B tape"_s);
    addProduct(u"AXB tape"_s);
    addProduct(u"Cold brew"_s, 100, std::nullopt, false);
    struct Case {
        QString text;
        QStringList expected;
    };
    const QList<Case> cases{
        {u"co"_s, {u"Cocoa"_s, u"Cola"_s}}, // begins with, any case; inactive and inner matches left out
        {u"5000112637922"_s, {u"Cola"_s}}, // the product's own barcode lists it once
        {u"100%"_s, {u"100% Juice"_s}},
        {u"A_"_s, {u"A_B tape"_s}},
        {u"   "_s, {}},
        {u"nothing like it"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(itemsFor(c.text), c.expected);
        // None of these products has variants, so both searches must return the same number of
        // rows.
        EXPECT_EQ(test::await(controller().searchPurchaseProducts(c.text)).size(), c.expected.size());
    }
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(PurchaseSearchTest, ANameSearchListsAtMostTwentyFiveInNameOrder)
{
    QStringList names;
    // Products are added from 30 down to 1, so the expected order cannot come from insertion. The
    // two-digit padding makes text order equal number order; without it "Tea 10" would come before
    // "Tea 2".
    for (int i = 30; i > 0; --i) {
        names.prepend(u"Tea %1"_s.arg(i, 2, 10, QChar(u'0')));
        addProduct(names.first());
    }
    EXPECT_EQ(itemsFor(u"tea"_s), names.mid(0, PurchasesController::kProductSearchSize));
}

// Amber and Red share position 2 and are ordered by name after Blue at 1. Black is inactive and
// left out despite its position 0.
TEST_F(PurchaseSearchTest, VariantsAreTheActiveOnesByPositionThenName)
{
    const Product cup = addProduct(u"Cup"_s);
    addVariant(cup.id, u"Red"_s, 100, std::nullopt, true, 2);
    addVariant(cup.id, u"Blue"_s, 100, std::nullopt, true, 1);
    addVariant(cup.id, u"Amber"_s, 100, std::nullopt, true, 2);
    addVariant(cup.id, u"Black"_s, 100, std::nullopt, false, 0);
    const Product plate = addProduct(u"Plate"_s);

    QStringList names;
    for (const ProductVariant& variant : test::await(controller().loadPurchaseVariants(cup.id))) {
        names.append(variant.name);
    }
    EXPECT_EQ(names, (QStringList{u"Blue"_s, u"Amber"_s, u"Red"_s}));
    EXPECT_TRUE(test::await(controller().loadPurchaseVariants(plate.id)).isEmpty());
}

TEST_F(PurchaseSearchTest, AFailingSearchStepIsReportedUnderTheScreenTitleAndGivesNothing)
{
    addProduct(u"Cola"_s);
    // The products table is gone: the name search fails, the barcode step finds nothing.
    test::await(
        purchases.db().run([](Connection& c) { c.execute(u"ALTER TABLE products RENAME TO gone"_s); }));
    // The capture starts before the search so that the messages logged by the failure are caught.
    const test::ScopedLogCapture logs;
    EXPECT_TRUE(itemsFor(u"Cola"_s).isEmpty());
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Purchases"_s);
    EXPECT_TRUE(test::await(controller().loadPurchaseVariants(u"x"_s)).isEmpty());
    // Passes when at least one critical or warning message was logged.
    EXPECT_FALSE(logs.texts(QtCriticalMsg).isEmpty() && logs.texts(QtWarningMsg).isEmpty());
}

} // namespace
} // namespace zavod
