/*
 * Drives a product form through variation edits and saves, then reads the database back to check
 * what was written. A typical test opens a form, switches variations on, fills the editor model
 * and saves. Opening a form again replaces the one before, so the save and model helpers act on
 * the newest form. Answers to confirm questions are queued before the call that asks, because that
 * call is awaited to its end. The last test needs no database and checks only the text that lists
 * lost stock.
 */
#include "core/dialog_service.h"
#include "product_form_fixture.h"
#include "products/product_form_state.h"
#include "products/product_repository.h"
#include "products/products_controller.h"
#include "products/variations_editor_model.h"
#include "products_screen_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using Texts = VariationsEditorModel::RowTexts;

// The product form's save with variations, checked on the database it writes.
class ProductFormVariationsTest : public test::ProductsScreenTest {
public:
    // No form is opened here, because each test chooses between an empty form and one for a stored
    // product.
    void SetUp() override
    {
        ProductsScreenTest::SetUp();
        test::registerProductFormServices();
        signInAsOwner();
    }

    void TearDown() override
    {
        // The form was built with actions taken from the controller, so it goes before the base
        // fixture takes down its own state.
        m_form.reset();
        ProductsScreenTest::TearDown();
    }

    // Without a product the form is for a new one. Assigning m_form destroys the previous form, so
    // references to it or to its model must not be used afterwards. Loading is awaited, so stored
    // variations are in place when the caller goes on.
    ProductFormState& openForm(std::optional<Product> product = std::nullopt)
    {
        m_form = std::make_unique<ProductFormState>(controller().productFormActions(), std::move(product));
        test::await(m_form->loadSections());
        return *m_form;
    }

    // Needs an open form. False means the save was refused, cancelled or cut off by a closing
    // screen.
    bool save() { return test::await(m_form->save()); }
    VariationsEditorModel& model() { return *m_form->variations(); }

    // Reads the product afresh, not from the form. The result is dereferenced at once, so the id
    // must exist.
    Product stored(const QString& id)
    {
        return *test::await(ProductRepository(DatabaseService::instance()).getById(id));
    }

    // Variants of the product as name:stock:active, by position.
    QStringList variants(const QString& productId)
    {
        QStringList shown;
        for (const QVariantMap& row : rows(u"SELECT name, stock_qty, is_active FROM product_variants "
                                           "WHERE product_id = ? ORDER BY position, name"_s,
                 {productId})) {
            // QString::number drops a zero fraction, so a stock of 7.0 shows as 7 and the whole
            // row as "Red:7:1".
            shown << u"%1:%2:%3"_s.arg(row.value(u"name"_s).toString(),
                QString::number(row.value(u"stock_qty"_s).toDouble()), row.value(u"is_active"_s).toString());
        }
        return shown;
    }

protected:
    std::unique_ptr<ProductFormState> m_form;
};

TEST_F(ProductFormVariationsTest, ANewProductWithVariationsStoresItsOptionsRowsAndTheirOpeningStock)
{
    ProductFormState& form = openForm();
    form.name = u"Tee"_s;
    form.salePriceText = u"10"_s;
    form.costText = u"4"_s;
    // This stock of 5 has to disappear: the product ends with 3, the sum of its variants (0 + 3 +
    // 0).
    form.openingStockText = u"5"_s;
    test::await(form.toggleVariations(true));
    const int size = model().addOption(u"Size"_s, {u"S"_s, u"M"_s})->key;
    // An empty result means success; otherwise it would hold the reason for the refusal.
    ASSERT_EQ(model().regenerateRows(form.salePriceText.value(), form.costText.value()), std::nullopt);
    // Row 1 is M. The first text is its sale price, 12, and the last its opening stock, 3.
    model().updateRowTexts(model().variantRows()[1].key, Texts{u"12"_s, {}, {}, u"3"_s});
    // Options edited after the rows were made: the save generates them again first.
    model().addValues(size, u"L"_s);
    ASSERT_TRUE(form.validate().isValid());
    ASSERT_TRUE(save());

    const QString id = scalar(u"SELECT id FROM products"_s).toString();
    const Product product = stored(id);
    EXPECT_TRUE(product.hasVariants);
    EXPECT_DOUBLE_EQ(product.stockQty, 3);
    EXPECT_EQ(variants(id), (QStringList{u"S:0:1"_s, u"M:3:1"_s, u"L:0:1"_s}));
    // Prices are stored in hundredths, so 12 becomes 1200. L was generated during the save and
    // took the form's cost of 4, stored as 400.
    EXPECT_EQ(scalar(u"SELECT sale_price FROM product_variants WHERE name = 'M'"_s).toLongLong(), 1200);
    EXPECT_EQ(scalar(u"SELECT cost_price FROM product_variants WHERE name = 'L'"_s).toLongLong(), 400);
    EXPECT_EQ(rows(u"SELECT name, values_json FROM product_options WHERE product_id = ?"_s, {id}).size(), 1);
    // The product's own opening stock is not booked: only the variant's initial stock is.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE variant_id IS NULL"_s).toInt(), 0);
    // Only M has a stock other than zero, so S and L book no movement.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE variant_id IS NOT NULL"_s).toInt(), 1);
    EXPECT_EQ(auditRows(u"product.variants"_s).size(), 1);
    // The model took the stored ids and counts as saved.
    EXPECT_FALSE(model().dirty());
    for (const VariantRow& row : model().variantRows()) {
        EXPECT_TRUE(row.id);
    }
}

TEST_F(ProductFormVariationsTest, TheFirstSaveMovesTheStockToTheFirstVariantAndSwitchingOffBringsItBack)
{
    const Product mug = addProduct(u"Mug"_s, 7);
    ProductFormState& form = openForm(mug);
    // With variations still off, this already tells what a first save would move.
    EXPECT_DOUBLE_EQ(form.stockMovedToVariants(), 7);
    test::await(form.toggleVariations(true));
    model().addOption(u"Color"_s, {u"Red"_s, u"Blue"_s});
    // No rows were generated by hand here; the save makes them from the option. Red comes first
    // and takes all 7, so the product's total stays the same.
    ASSERT_TRUE(save());
    EXPECT_EQ(variants(mug.id), (QStringList{u"Red:7:1"_s, u"Blue:0:1"_s}));
    EXPECT_DOUBLE_EQ(stored(mug.id).stockQty, 7);
    EXPECT_TRUE(stored(mug.id).hasVariants);

    // Open again: the stored variations load into the form.
    ProductFormState& again = openForm(stored(mug.id));
    ASSERT_TRUE(again.variationsLoaded.value());
    EXPECT_TRUE(model().enabled());
    EXPECT_EQ(model().variantRows().size(), 2);
    EXPECT_DOUBLE_EQ(again.currentStock(), 7);
    // The stock already belongs to the variants, so there is nothing left to move.
    EXPECT_DOUBLE_EQ(again.stockMovedToVariants(), 0);

    // Cancelling the question leaves the switch on.
    dialogs().confirmAnswers.enqueue(false);
    test::await(again.toggleVariations(false));
    EXPECT_TRUE(model().enabled());
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    const ConfirmRequest asked = dialogs().confirmRequests.first();
    EXPECT_EQ(asked.title, u"Remove variations?"_s);
    EXPECT_TRUE(asked.danger);
    EXPECT_TRUE(asked.message.contains(u"(2 variants)"_s)) << asked.message.toStdString();
    // Matches the total of 7 with its opening bracket, and leaves open what follows the number.
    EXPECT_TRUE(asked.message.contains(u"(7 "_s)) << asked.message.toStdString();

    dialogs().confirmAnswers.enqueue(true);
    test::await(again.toggleVariations(false));
    EXPECT_FALSE(model().enabled());
    ASSERT_TRUE(save());
    const Product off = stored(mug.id);
    EXPECT_FALSE(off.hasVariants);
    EXPECT_DOUBLE_EQ(off.stockQty, 7);
    // Switching off keeps the variant rows but makes them inactive with no stock, while the
    // product takes the 7 back. The options are deleted outright.
    EXPECT_EQ(variants(mug.id), (QStringList{u"Red:0:0"_s, u"Blue:0:0"_s}));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM product_options"_s).toInt(), 0);
}

TEST_F(ProductFormVariationsTest, EditingAProductWithVariantsKeepsItsStoredPrices)
{
    const Product mug = addProduct(u"Mug"_s, 0);
    ProductFormState& form = openForm(mug);
    test::await(form.toggleVariations(true));
    model().addOption(u"Color"_s, {u"Red"_s});
    form.salePriceText = u"3"_s;
    ASSERT_TRUE(save());
    // Taken after the first save as the yardstick: the second save must leave both prices as they
    // are here.
    const Product first = stored(mug.id);

    ProductFormState& again = openForm(first);
    // Both texts differ from the stored prices, so a save that wrote them would fail the
    // comparison. The new name shows that the save did write the product.
    again.salePriceText = u"99"_s;
    again.costText = u"98"_s;
    again.name = u"Big mug"_s;
    ASSERT_TRUE(save());
    const Product second = stored(mug.id);
    EXPECT_EQ(second.name, u"Big mug"_s);
    EXPECT_EQ(second.salePrice, first.salePrice);
    EXPECT_EQ(second.costPrice, first.costPrice);
    // Nothing changed in the editor: the variations are not written again.
    EXPECT_EQ(auditRows(u"product.variants"_s).size(), 1);
}

TEST_F(ProductFormVariationsTest, StrandedStockIsConfirmedListingFiveRowsAndARefusalWritesNothing)
{
    ProductFormState& form = openForm();
    form.name = u"Cake"_s;
    form.salePriceText = u"5"_s;
    test::await(form.toggleVariations(true));
    model().addOption(u"Slice"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
    ASSERT_EQ(model().regenerateRows(u"5"_s, u""_s), std::nullopt);
    // Loops over a copy, so that updating a row cannot disturb the list being walked. Each value
    // doubles as its stock: slice 4 gets 4 pieces.
    for (const VariantRow& row : QList<VariantRow>(model().variantRows())) {
        model().updateRowTexts(row.key, Texts{{}, {}, {}, row.values.first().second});
    }
    ASSERT_TRUE(save());
    const QString id = scalar(u"SELECT id FROM products"_s).toString();

    ProductFormState& again = openForm(stored(id));
    const int slice = model().optionRows().first().key;
    // Adds an eighth row without stock. It stays active while the seven stocked rows before it are
    // switched off.
    model().addValues(slice, u"8"_s);
    ASSERT_EQ(model().regenerateRows(u"5"_s, u""_s), std::nullopt);
    for (int i = 0; i < 7; ++i) {
        model().setRowActive(model().variantRows()[i].key, false);
    }
    dialogs().confirmAnswers.enqueue(false);
    EXPECT_FALSE(save());
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests.first().title, u"Variants with stock"_s);
    // Seven rows lose stock, but only the first five are named; 6 and 7 are covered by the dots.
    EXPECT_TRUE(
        dialogs().confirmRequests.first().message.contains(u": 1 (1), 2 (2), 3 (3), 4 (4), 5 (5), …. "_s))
        << dialogs().confirmRequests.first().message.toStdString();
    // Still the seven from the first save: neither the switched-off rows nor the new eighth one
    // reached the database.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM product_variants WHERE is_active = 1"_s).toInt(), 7);

    // The refusal kept the edits in the form, so the same save can be repeated with another
    // answer.
    dialogs().confirmAnswers.enqueue(true);
    ASSERT_TRUE(save());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM product_variants WHERE is_active = 1"_s).toInt(), 1);
    // The 28 pieces of the inactive variants (1 + 2 + … + 7) no longer count, and the form shows
    // this without being opened again.
    EXPECT_DOUBLE_EQ(again.currentStock(), 0);
}

TEST_F(ProductFormVariationsTest, AScreenClosedWhileTheStockQuestionIsOpenLeavesTheFormUnsaved)
{
    ProductFormState& form = openForm();
    form.name = u"Cake"_s;
    form.salePriceText = u"5"_s;
    test::await(form.toggleVariations(true));
    model().addOption(u"Slice"_s, {u"1"_s, u"2"_s});
    ASSERT_EQ(model().regenerateRows(u"5"_s, u""_s), std::nullopt);
    for (const VariantRow& row : QList<VariantRow>(model().variantRows())) {
        model().updateRowTexts(row.key, Texts{{}, {}, {}, row.values.first().second});
    }
    ASSERT_TRUE(save());
    const QString id = scalar(u"SELECT id FROM products"_s).toString();

    openForm(stored(id));
    model().setRowActive(model().variantRows().first().key, false);
    // The answer is yes, so the failed save below comes from the closed screen and not from a
    // refusal.
    dialogs().confirmAnswers.enqueue(true);
    // Destroys the controller in the middle of the save, while the form that uses its actions
    // lives on. After the answer the save has to notice this and stop without writing.
    dialogs().whileConfirming = [this] {
        m_controller->close();
        m_controller.reset();
    };
    EXPECT_FALSE(save());
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests.first().title, u"Variants with stock"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM product_variants WHERE is_active = 1"_s).toInt(), 2);
}

TEST_F(ProductFormVariationsTest, ARefusedEditorStopsTheSaveBeforeAnythingIsWritten)
{
    const struct {
        const char* what;
        // Runs on the model once variations are on, and brings it into the state that the save
        // must refuse with the banner text.
        std::function<void(VariationsEditorModel&)> arrange;
        QString banner;
    } cases[] = {
        {"no option", [](VariationsEditorModel&) {},
            u"Add at least one option (for example Size or Flavor)."_s},
        {"empty price",
            [](VariationsEditorModel& m) {
                m.addOption(u"Size"_s, {u"S"_s});
                // Generating with an empty sale price leaves S without one, which only the save
                // reports.
                m.regenerateRows(u""_s, u""_s);
            },
            u"Variant \"S\": enter a valid sale price."_s},
        {"the product's barcode",
            [](VariationsEditorModel& m) {
                m.addOption(u"Size"_s, {u"S"_s});
                m.regenerateRows(u"1"_s, u""_s);
                // The same code as the form's own barcode set below, so the clash is between the
                // variant and its product.
                m.setRowBarcode(m.variantRows().first().key, u"4006381333931"_s);
            },
            u"Barcode \"4006381333931\" is the product's own barcode — give the variant another one."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProductFormState& form = openForm();
        form.name = u"Tee"_s;
        form.salePriceText = u"1"_s;
        form.barcode = u"4006381333931"_s;
        test::await(form.toggleVariations(true));
        c.arrange(model());
        EXPECT_FALSE(save());
        EXPECT_EQ(form.errorText.value(), c.banner);
        // The cases share one database, so the count stays at 0 only if no case before this one
        // wrote a product either.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 0);
    }
}

TEST(StockLossList, NamesFiveRowsAndMarksTheRest)
{
    QList<VariantRow> rows;
    for (int i = 1; i <= 6; ++i) {
        VariantRow row;
        // The texts of a row's values are joined with " / ", so the first row reads "1 / Red". The
        // numbers beside them do not appear.
        row.values = {{1, QString::number(i)}, {2, u"Red"_s}};
        row.stock = i * 1.5;
        rows << row;
    }
    EXPECT_EQ(ProductFormState::stockLossList(rows.mid(0, 2)), u"1 / Red (1.5), 2 / Red (3)"_s);
    // Five entries have four separators, so exactly five rows get no dots. The sixth row is what
    // adds them, after 5 × 1.5 = 7.5.
    EXPECT_EQ(ProductFormState::stockLossList(rows.mid(0, 5)).count(u", "_s), 4);
    EXPECT_TRUE(ProductFormState::stockLossList(rows).endsWith(u"5 / Red (7.5), …"_s));
}

} // namespace
} // namespace zavod
