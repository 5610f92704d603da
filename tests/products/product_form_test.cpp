/*
 * Drives ProductFormState with the products controller's actions and checks what reaches the
 * database, the audit log, the notifications and the pictures folder. A typical test opens a form,
 * sets its text fields, waits for save() and reads the rows back with SQL. The fixture holds one
 * form at a time, and save() and choosePicture() act on that one, so openForm() has to come first.
 * A reference from openForm() is dead as soon as the next form is opened or the fixture drops the
 * form.
 */
#include "core/change_event_bus.h"
#include "core/formatting.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "product_form_fixture.h"
#include "products/addon_repository.h"
#include "products/barcodes.h"
#include "products/category_repository.h"
#include "products/product_addon_links.h"
#include "products/product_form_state.h"
#include "products/product_image_service.h"
#include "products/product_repository.h"
#include "products/products_controller.h"
#include "products_screen_fixture.h"
#include "support/event_recorder.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds the form, its two services and shortcuts for both to the products screen fixture. The owner
// is signed in at the start; the permission test logs out again before it signs in a cashier.
class ProductFormTest : public test::ProductsScreenTest {
public:
    void SetUp() override
    {
        // The base goes first: the registrations and the sign-in need the environment it prepares.
        ProductsScreenTest::SetUp();
        m_services = test::registerProductFormServices();
        signInAsOwner();
    }

    void TearDown() override
    {
        // The form works through the controller's actions and keeps the scanner paused while it
        // lives, so it has to go before the base takes its surroundings down.
        m_form.reset();
        ProductsScreenTest::TearDown();
    }

    // Without a product the form is for a new one, with a product it edits that one. The caller's
    // copy is what the form starts from, so a test can change fields of the copy first without
    // touching the database.
    ProductFormState& openForm(std::optional<Product> product = std::nullopt)
    {
        // The new form is built before the assignment destroys the previous one, so both exist for
        // a moment.
        m_form = std::make_unique<ProductFormState>(controller().productFormActions(), std::move(product));
        return *m_form;
    }

    // Saves the form opened last. True means the product was stored, even when the opening stock
    // that follows could not be booked.
    bool save() { return test::await(m_form->save()); }

    QString only(const QString& sql, const SqlArgs& args = {}) { return scalar(sql, args).toString(); }
    int count(const QString& sql, const SqlArgs& args = {}) { return scalar(sql, args).toInt(); }

    // A picture imported as the form imports it: through a scripted file dialog.
    QString choosePicture(const QString& fileName)
    {
        // Queued before pickImage() runs, because the dialog takes its answer from this queue.
        dialogs().fileAnswers.enqueue(test::writePictureFile(homePath(), fileName));
        test::await(m_form->pickImage());
        // Empty when the form holds no picture, so a failed import shows up as an empty name.
        return m_form->picture.value().value_or(QString());
    }

    // A picture stored for a product outside the form.
    QString choosePictureFor(const Product& product)
    {
        // Named after the product's id, so source files for different products do not overwrite
        // each other.
        const QString path = test::writePictureFile(homePath(), product.id + u".png"_s);
        // Goes to the service directly, so no form regards the picture as one it imported itself
        // and may delete.
        return test::await(images().importFromPath(path));
    }

    ProductImageService& images() const { return *m_services.images; }
    ScannerInputService& scanner() const { return *m_services.scanner; }

protected:
    // Null until the first openForm().
    std::unique_ptr<ProductFormState> m_form;
    // Plain pointers to services held by the registry; nothing here frees them.
    test::ProductFormServices m_services;
};

// Opening stock takes a second step: the product is stored first, then a movement of type "in"
// brings the quantity in. Both steps leave an audit entry, and the user sees one message about the
// product at the end.
TEST_F(ProductFormTest, ANewProductWithOpeningStockIsStoredEmptyAndThenReceivesIt)
{
    ProductFormState& form = openForm();
    form.name = u"  Cola  "_s;
    form.salePriceText = u"2.50"_s;
    form.openingStockText = u"5"_s;
    ASSERT_TRUE(form.validate().isValid());
    ASSERT_TRUE(save());

    const ValueRows stored = rows(u"SELECT id, name, stock_qty, sale_price, cost_price FROM products"_s);
    ASSERT_EQ(stored.size(), 1);
    const QString id = stored[0].value(u"id"_s).toString();
    // The spaces around the typed name are gone.
    EXPECT_EQ(stored[0].value(u"name"_s).toString(), u"Cola"_s);
    EXPECT_DOUBLE_EQ(stored[0].value(u"stock_qty"_s).toDouble(), 5);
    // Prices are stored as whole hundredths, so the text 2.50 becomes 250 and can be compared
    // exactly.
    EXPECT_EQ(stored[0].value(u"sale_price"_s).toLongLong(), 250);
    const ValueRows moves
        = rows(u"SELECT type, qty, stock_after, reason FROM stock_movements WHERE product_id = ?"_s, {id});
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].value(u"type"_s).toString(), u"in"_s);
    EXPECT_DOUBLE_EQ(moves[0].value(u"qty"_s).toDouble(), 5);
    // The row was written with nothing in stock: the movement took it from 0 to 5.
    EXPECT_DOUBLE_EQ(moves[0].value(u"stock_after"_s).toDouble(), 5);
    EXPECT_EQ(moves[0].value(u"reason"_s).toString(), u"Initial stock"_s);

    const QList<AuditLogEntry> created = auditRows(u"product.create"_s);
    const QList<AuditLogEntry> adjusted = auditRows(u"stock.adjust"_s);
    ASSERT_EQ(created.size(), 1);
    ASSERT_EQ(adjusted.size(), 1);
    EXPECT_EQ(created[0].details, u"Product \"Cola\" created"_s);
    // Strictly less: the product's entry must be older than the stock entry, and equal times would
    // fail as well.
    EXPECT_LT(created[0].createdAt, adjusted[0].createdAt);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().title, u"Products"_s);
    EXPECT_EQ(lastNotification().message, u"Product \"Cola\" created"_s);
}

// The opening stock is booked after the product is stored, so its failure cannot undo the product.
// save() still gives true, the quantity stays 0, and the user gets an error followed by the usual
// success message.
TEST_F(ProductFormTest, AFailedOpeningStockIsReportedAndTheProductStaysSaved)
{
    // Only this test's file: the journal refuses every row.
    test::await(DatabaseService::instance().run([](Connection& c) {
        // A TEMP trigger belongs to the connection that made it, and RAISE(ABORT) turns each
        // insert into the journal into an SQL error. The product row itself is not affected.
        c.execute(u"CREATE TEMP TRIGGER refuse_movements BEFORE INSERT ON stock_movements "
                  "BEGIN SELECT RAISE(ABORT, 'journal refused'); END"_s);
    }));
    ProductFormState& form = openForm();
    form.name = u"Cola"_s;
    form.salePriceText = u"2"_s;
    form.openingStockText = u"5"_s;
    {
        test::ScopedLogCapture log;
        EXPECT_TRUE(save());
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 1);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT stock_qty FROM products"_s).toDouble(), 0);
    const QList<Notification> shown = notifications();
    // Fatal, because the index size() - 2 below needs two entries.
    ASSERT_GE(shown.size(), 2);
    // The error comes before the success message, so it is the last but one.
    EXPECT_EQ(shown[shown.size() - 2].kind, NotificationKind::error);
    EXPECT_EQ(shown[shown.size() - 2].title, u"Create product"_s);
    EXPECT_EQ(shown.last().message, u"Product \"Cola\" created"_s);
    // The trigger would otherwise last as long as its connection.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"DROP TRIGGER refuse_movements"_s); }));
}

// A zero, an empty text and blanks all mean no opening stock: the form accepts them, stores the
// product and books nothing, instead of writing a movement with quantity 0.
TEST_F(ProductFormTest, NoOpeningStockRecordsNoMovement)
{
    for (const QString& opening : {u"0"_s, QString(), u"  "_s}) {
        SCOPED_TRACE(opening.toStdString());
        ProductFormState& form = openForm();
        // The number of rows so far keeps the names apart: Tea 0, Tea 1, Tea 2.
        form.name = u"Tea "_s + QString::number(count(u"SELECT COUNT(*) FROM products"_s));
        form.salePriceText = u"1"_s;
        form.openingStockText = opening;
        ASSERT_TRUE(form.validate().isValid());
        ASSERT_TRUE(save());
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 3);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    EXPECT_TRUE(auditRows(u"stock.adjust"_s).isEmpty());
}

// One text typed into one field, with the message expected for it. No message means the text is
// accepted.
struct FieldCase {
    // Becomes part of the test's name, where gtest takes only ASCII letters, digits and
    // underscores, and it must differ from the other labels.
    const char* label;
    // One of the form's field constants, turned into a QString in the test so that the text is
    // compared and not the pointer.
    const char16_t* field;
    QString text;
    std::optional<QString> message;
};

class ProductFormFieldTest : public ProductFormTest, public ::testing::WithParamInterface<FieldCase> { };

// The form starts with a name and a price that pass, and one field is then replaced by the case's
// text. Whatever error appears therefore comes from that field.
TEST_P(ProductFormFieldTest, EachFieldCheckNamesItsField)
{
    const FieldCase& c = GetParam();
    ProductFormState& form = openForm();
    form.name = u"Cola"_s;
    form.salePriceText = u"2"_s;
    const QString field = QString::fromUtf16(c.field);
    // Runs in step with the names below: entry i of one belongs to entry i of the other. A new
    // field needs an entry in both at the same place and a higher bound in the loop.
    QProperty<QString>* texts[] = {&form.name, &form.barcode, &form.costText, &form.salePriceText,
        &form.lowStockText, &form.openingStockText, &form.description};
    const char16_t* names[] = {ProductFormState::kNameField, ProductFormState::kBarcodeField,
        ProductFormState::kCostField, ProductFormState::kSalePriceField, ProductFormState::kLowStockField,
        ProductFormState::kOpeningStockField, ProductFormState::kDescriptionField};
    for (int i = 0; i < 7; ++i) {
        if (QString::fromUtf16(names[i]) == field) {
            *texts[i] = c.text;
        }
    }
    const FieldErrors errors = form.validate();
    EXPECT_EQ(errors.error(field), c.message);
    // Also catches an error reported under some other field, which the check above would miss.
    EXPECT_EQ(errors.isValid(), !c.message.has_value());
}

INSTANTIATE_TEST_SUITE_P(Fields, ProductFormFieldTest,
    ::testing::Values(
        FieldCase{"nameEmpty", ProductFormState::kNameField, u"  "_s, u"Product name is required"_s},
        FieldCase{"nameLong", ProductFormState::kNameField, QString(121, u'n'),
            u"Product name must be at most 120 characters"_s},
        FieldCase{"name120", ProductFormState::kNameField, QString(120, u'n'), std::nullopt},
        FieldCase{"barcodeShort", ProductFormState::kBarcodeField, u"ab1"_s,
            u"Barcode must be 4-32 letters, digits or dashes"_s},
        FieldCase{"barcodeEmpty", ProductFormState::kBarcodeField, QString(), std::nullopt},
        FieldCase{"costEmpty", ProductFormState::kCostField, QString(), std::nullopt},
        FieldCase{"costNegative", ProductFormState::kCostField, u"-3"_s, u"Cost price cannot be negative"_s},
        FieldCase{
            "costNoAmount", ProductFormState::kCostField, u"1.2.3"_s, u"Cost price must be a valid amount"_s},
        FieldCase{"priceEmpty", ProductFormState::kSalePriceField, QString(), u"Sale price is required"_s},
        FieldCase{"priceNegative", ProductFormState::kSalePriceField, u"-0.5"_s,
            u"Sale price cannot be negative"_s},
        FieldCase{"priceArabicDigits", ProductFormState::kSalePriceField, u"\u0661\u0662"_s, std::nullopt},
        FieldCase{"lowStockWord", ProductFormState::kLowStockField, u"few"_s,
            u"Low-stock threshold must be a number"_s},
        FieldCase{"lowStockNegative", ProductFormState::kLowStockField, u"-1"_s,
            u"Low-stock threshold cannot be negative"_s},
        FieldCase{"lowStockDecimal", ProductFormState::kLowStockField, u"2.5"_s, std::nullopt},
        FieldCase{"openingNegative", ProductFormState::kOpeningStockField, u"-2"_s,
            u"Initial stock cannot be negative"_s},
        FieldCase{"openingArabicDigits", ProductFormState::kOpeningStockField, u"\u0663"_s, std::nullopt},
        FieldCase{"descriptionLong", ProductFormState::kDescriptionField, QString(501, u'd'),
            u"Description must be at most 500 characters"_s}),
    [](const auto& info) { return std::string(info.param.label); });

// Opening stock belongs to new products only. The same -2 is refused on a new form, but here it is
// neither reported nor applied, since a stored product already has its own quantity.
TEST_F(ProductFormTest, AStoredProductHasNoOpeningStockToCheckOrApply)
{
    const Product stored = addProduct(u"Cola"_s, 4);
    ProductFormState& form = openForm(stored);
    form.openingStockText = u"-2"_s;
    const FieldErrors errors = form.validate();
    EXPECT_TRUE(errors.isValid());
    EXPECT_FALSE(errors.error(QString::fromUtf16(ProductFormState::kOpeningStockField)).has_value());
    EXPECT_EQ(form.openingStock(), 0);
}

TEST_F(ProductFormTest, TheFieldsStartFromTheProduct)
{
    Product product = addProduct(u"Cola"_s, 4, u"12345678"_s);
    // Changed in this copy only. The form fills its fields from the product it is given, not from
    // the database.
    product.lowStockThreshold = 2.5;
    product.costPrice = 123456;
    ProductFormState& form = openForm(product);
    EXPECT_EQ(form.name.value(), u"Cola"_s);
    EXPECT_EQ(form.barcode.value(), u"12345678"_s);
    // The 123456 hundredths are shown with a thousands separator and two decimals.
    EXPECT_EQ(form.costText.value(), u"1,234.56"_s);
    EXPECT_EQ(form.salePriceText.value(), u"2.50"_s);
    // A threshold is a plain number and not money, so it gets no padding zeros.
    EXPECT_EQ(form.lowStockText.value(), u"2.5"_s);
    EXPECT_EQ(form.unit.value(), u"pcs"_s);
    EXPECT_TRUE(form.isEditing());

    // Replaces the form above, so the first reference must not be used from here on.
    ProductFormState& fresh = openForm();
    // A new product's cost starts empty, while the two stock fields start with a written 0.
    EXPECT_EQ(fresh.costText.value(), QString());
    EXPECT_EQ(fresh.lowStockText.value(), u"0"_s);
    EXPECT_EQ(fresh.openingStockText.value(), u"0"_s);
    EXPECT_EQ(fresh.unit.value(), u"pcs"_s);
    EXPECT_FALSE(fresh.isEditing());
}

// Clearing an optional field has to store NULL, not an empty text, so that "none" has a single
// form in the table.
TEST_F(ProductFormTest, ClearedOptionalFieldsAreStoredAsNone)
{
    const Category drinks = addCategory(u"Drinks"_s);
    Product product = addProduct(u"Cola"_s, 4, u"12345678"_s, today().addDays(20), true, drinks.id);
    const QString stored = choosePictureFor(product);
    product.description = u"Cold"_s;
    product.imagePath = stored;
    // Puts the description and the picture into the row itself. Without this the columns would be
    // NULL from the start and the checks after the save would prove nothing.
    test::await(DatabaseService::instance().run([product](Connection& c) {
        c.execute(u"UPDATE products SET description = ?, image_path = ? WHERE id = ?"_s,
            {*product.description, *product.imagePath, product.id});
    }));

    ProductFormState& form = openForm(product);
    // Blanks alone count as no barcode.
    form.barcode = u"  "_s;
    form.description = QString();
    form.categoryId = std::nullopt;
    form.removeImage();
    form.clearExpiryDate();
    ASSERT_TRUE(save());
    const ValueRows row = rows(
        u"SELECT barcode, description, category_id, image_path, expiry_date FROM products WHERE id = ?"_s,
        {product.id});
    ASSERT_EQ(row.size(), 1);
    for (const QString& column :
        {u"barcode"_s, u"description"_s, u"category_id"_s, u"image_path"_s, u"expiry_date"_s}) {
        EXPECT_TRUE(row[0].value(column).isNull()) << column.toStdString();
    }
    // The stored picture stays on disk: only the product stopped naming it.
    EXPECT_TRUE(test::pictureExists(images(), stored));
    EXPECT_EQ(lastNotification().message, u"Product \"Cola\" updated"_s);
    EXPECT_EQ(auditRows(u"product.update"_s).size(), 1);
}

// Checks the product as the form builds it, and then the row that the save makes from the same
// fields.
TEST_F(ProductFormTest, AnEmptyCostIsZeroAndTheThresholdAndUnitAreRead)
{
    ProductFormState& form = openForm();
    form.name = u"Rice"_s;
    // Arabic-Indic 3.5, which becomes 350 hundredths.
    form.salePriceText = u"\u0663.\u0665"_s;
    form.costText = QString();
    // The blanks around the number must not matter.
    form.lowStockText = u" 1.5 "_s;
    form.unit = u"kg"_s;
    const Product built = form.buildProduct(Clock::current().now().toUTC());
    EXPECT_EQ(built.costPrice, 0);
    EXPECT_EQ(built.salePrice, 350);
    EXPECT_DOUBLE_EQ(built.lowStockThreshold, 1.5);
    // A built product has no stock, whatever the opening field says; the quantity comes from the
    // movement afterwards.
    EXPECT_DOUBLE_EQ(built.stockQty, 0);
    EXPECT_TRUE(built.isActive);
    EXPECT_FALSE(built.hasVariants);
    ASSERT_TRUE(save());
    EXPECT_EQ(count(u"SELECT cost_price FROM products"_s), 0);
    EXPECT_EQ(only(u"SELECT unit FROM products"_s), u"kg"_s);
}

TEST_F(ProductFormTest, APriceThatIsNoAmountStopsTheSaveWithItsMessage)
{
    ProductFormState& form = openForm();
    form.name = u"Cola"_s;
    form.salePriceText = u"12abc"_s;
    // The field check ignores letters as the money parser's symbol stripping would.
    ASSERT_TRUE(form.validate().isValid());
    // The strict parser runs inside save(), after the field check has passed. Its error becomes
    // the text of the banner instead of leaving save() as an exception.
    EXPECT_FALSE(save());
    EXPECT_EQ(form.errorText.value(), u"Invalid amount: 12abc"_s);
    // The flag has to fall back after a failure too, not only after a success.
    EXPECT_FALSE(form.saving.value());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 0);
}

// A product may carry a unit outside the seven offered ones. The list then grows by that unit, so
// opening and saving the form does not silently change it.
TEST_F(ProductFormTest, AnUnknownStoredUnitIsOfferedAsAnEighthEntryAndKept)
{
    const QStringList offered = ProductFormState::unitChoices(u"pcs"_s);
    EXPECT_EQ(offered, (QStringList{u"pcs"_s, u"kg"_s, u"g"_s, u"l"_s, u"ml"_s, u"box"_s, u"pack"_s}));
    // An empty unit adds no entry of its own and is shown as pcs.
    EXPECT_EQ(ProductFormState::unitChoices(QString()), offered);
    EXPECT_EQ(ProductFormState::shownUnit(QString()), u"pcs"_s);
    // "m" is the beginning of the offered "ml", so the unit has to be compared as a whole to be
    // recognised as unknown.
    for (const QString& unit : {u"crate"_s, u"m"_s}) {
        SCOPED_TRACE(unit.toStdString());
        const QStringList withStored = ProductFormState::unitChoices(unit);
        ASSERT_EQ(withStored.size(), 8);
        EXPECT_EQ(withStored.last(), unit);
    }

    Product product = addProduct(u"Eggs"_s);
    // The row gets the unit as well as the copy handed to the form, so both agree before the save.
    test::await(DatabaseService::instance().run([id = product.id](Connection& c) {
        c.execute(u"UPDATE products SET unit = 'crate' WHERE id = ?"_s, {id});
    }));
    product.unit = u"crate"_s;
    ProductFormState& form = openForm(product);
    EXPECT_EQ(ProductFormState::shownUnit(form.unit.value()), u"crate"_s);
    form.name = u"Eggs large"_s;
    ASSERT_TRUE(save());
    EXPECT_EQ(only(u"SELECT unit FROM products WHERE id = ?"_s, {product.id}), u"crate"_s);
}

// A deactivated category is missing from the choices, yet the product still refers to it. The form
// shows "none" but keeps the id, so a save that leaves the category alone does not clear it.
TEST_F(ProductFormTest, AnInactiveCategoryShowsNoneAndKeepsItsId)
{
    const Category drinks = addCategory(u"Drinks"_s);
    const Category old = addCategory(u"Old"_s);
    test::await(DatabaseService::instance().transaction(
        [id = old.id](Connection& tx) { CategoryRepository::deactivate(tx, id, Actor{}, nowIso()); }));
    const Product product = addProduct(u"Cola"_s, 1, std::nullopt, std::nullopt, true, old.id);
    // Comes after the deactivation, so that the loaded list already lacks the old category.
    openAndLoad();
    const QList<Category> offered = controller().categories().categories.value();
    // Fatal, because index 0 below means something only if the category is really not offered.
    ASSERT_TRUE(
        std::none_of(offered.cbegin(), offered.cend(), [&](const Category& c) { return c.id == old.id; }));

    ProductFormState& form = openForm(product);
    // Index 0 stands for no category, and also for an id that is not in the list.
    EXPECT_EQ(ProductFormState::categoryChoiceIndex(
                  controller().categories().categories.value(), form.categoryId.value()),
        0);
    const int drinksAt = int(std::find_if(offered.cbegin(), offered.cend(), [&](const Category& c) {
        return c.id == drinks.id;
    }) - offered.cbegin());
    // The entry for none comes first and pushes the categories back by one: the category at
    // position 0 of the list is choice 1.
    EXPECT_EQ(ProductFormState::categoryChoiceIndex(offered, drinks.id), drinksAt + 1);
    ASSERT_TRUE(save());
    EXPECT_EQ(only(u"SELECT category_id FROM products WHERE id = ?"_s, {product.id}), old.id);
}

// The product row is stored before its add-on links, and a failure of the links does not take it
// back. The form then has to remember the stored product and go on as its edit form, because a
// second attempt as a new product would create a duplicate.
TEST_F(ProductFormTest, AFailureAfterTheRowWasWrittenTurnsTheFormIntoItsEditForm)
{
    ProductFormState& form = openForm();
    // Links to a group that does not exist: the step after the product row fails.
    form.setAddonIdsSource([](bool editing) -> std::optional<QStringList> {
        // The answer depends on the mode: a new form asks for a group that is missing, so the
        // first save fails. An editing form gets nullopt, which leaves the links alone, so the
        // retry can succeed.
        return editing ? std::nullopt : std::optional(QStringList{u"no-such-group"_s});
    });
    form.name = u"Cola"_s;
    form.salePriceText = u"2"_s;
    form.openingStockText = u"5"_s;
    {
        test::ScopedLogCapture log;
        EXPECT_FALSE(save());
        // Fatal, because first() needs an entry in the list.
        ASSERT_FALSE(log.texts(QtWarningMsg).isEmpty());
        EXPECT_TRUE(log.texts(QtWarningMsg).first().startsWith(u"saveProduct: unexpected error: "_s));
    }
    // The banner stays general; the details went to the log.
    EXPECT_EQ(form.errorText.value(), u"Unexpected error"_s);
    ASSERT_TRUE(form.savedProduct.value().has_value());
    EXPECT_TRUE(form.isEditing());
    const QString id = form.savedProduct.value()->id;
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 1);
    // The opening stock comes only after every step succeeded.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);

    form.name = u"Cola zero"_s;
    EXPECT_EQ(only(u"SELECT id FROM products"_s), id);
    // The built product carries the stored id, which makes the next save an update.
    EXPECT_EQ(form.buildProduct(Clock::current().now()).id, id);
    EXPECT_TRUE(form.validate().isValid());
    ASSERT_TRUE(save()) << form.errorText.value().value_or(QString()).toStdString();
    EXPECT_FALSE(form.errorText.value().has_value());
    const ValueRows stored = rows(u"SELECT id, name, stock_qty FROM products"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(u"id"_s).toString(), id);
    EXPECT_EQ(stored[0].value(u"name"_s).toString(), u"Cola zero"_s);
    // The field still says 5, but the form is editing now, so the opening stock is not applied on
    // the retry.
    EXPECT_DOUBLE_EQ(stored[0].value(u"stock_qty"_s).toDouble(), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM stock_movements"_s), 0);
    EXPECT_EQ(lastNotification().message, u"Product \"Cola zero\" updated"_s);
}

// Two refusals that come before anything is written: a barcode that another product has, and a
// product deleted while its form is open. Both give their own message instead of the general one.
TEST_F(ProductFormTest, RefusalsOfTheSaveReachTheBannerAndWriteNothing)
{
    addProduct(u"Water"_s, 1, u"5000111"_s);
    ProductFormState& form = openForm();
    form.name = u"Cola"_s;
    form.salePriceText = u"2"_s;
    form.barcode = u"5000111"_s;
    EXPECT_FALSE(save());
    EXPECT_EQ(form.errorText.value(), u"Barcode \"5000111\" is already assigned"_s);
    // No row was stored, so the form stays a form for a new product and can be corrected and saved
    // again.
    EXPECT_FALSE(form.isEditing());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 1);

    const Product gone = addProduct(u"Gone"_s);
    // Deletes the row behind the form's back; the form still holds its copy of the product.
    test::await(DatabaseService::instance().run(
        [id = gone.id](Connection& c) { c.execute(u"DELETE FROM products WHERE id = ?"_s, {id}); }));
    ProductFormState& edit = openForm(gone);
    EXPECT_FALSE(save());
    EXPECT_EQ(edit.errorText.value(), u"This product no longer exists."_s);
}

TEST_F(ProductFormTest, WithoutThePermissionTheSaveShowsOnlyTheNotice)
{
    // The fixture signed in the owner, who has to leave before the cashier can stand in.
    test::await(session().logout());
    signInAsCashier();
    ProductFormState& form = openForm();
    form.name = u"Cola"_s;
    form.salePriceText = u"2"_s;
    EXPECT_FALSE(save());
    // A missing permission is told by the notification alone; the banner would say it twice.
    EXPECT_FALSE(form.errorText.value().has_value());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Permission"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM products"_s), 0);
}

// For a product with variants the form's price fields have no effect: whatever they hold, the save
// keeps the stored prices while other fields such as the name are still updated.
TEST_F(ProductFormTest, AProductWithVariantsKeepsItsStoredPrices)
{
    const Product shirt = addProduct(u"Shirt"_s, 0);
    addVariant(shirt.id, u"M"_s, 3, 80);
    // Read again, because the copy from addProduct() was made before the variant and does not know
    // about it.
    const Product stored = *test::await(ProductRepository(DatabaseService::instance()).getById(shirt.id));
    ASSERT_TRUE(stored.hasVariants);
    ProductFormState& form = openForm(stored);
    // Valid amounts, so the save cannot fail on them: if they were used, the price would become
    // 99900.
    form.salePriceText = u"999"_s;
    form.costText = u"888"_s;
    form.name = u"Shirt cotton"_s;
    ASSERT_TRUE(save());
    const ValueRows row
        = rows(u"SELECT name, sale_price, cost_price FROM products WHERE id = ?"_s, {shirt.id});
    EXPECT_EQ(row[0].value(u"name"_s).toString(), u"Shirt cotton"_s);
    EXPECT_EQ(row[0].value(u"sale_price"_s).toLongLong(), stored.salePrice);
    EXPECT_EQ(row[0].value(u"cost_price"_s).toLongLong(), stored.costPrice);
}

// The form may delete only pictures it imported itself and has not saved. Such a picture goes when
// it is replaced, removed or discarded, while the picture of a stored product keeps its file in
// each of these cases.
TEST_F(ProductFormTest, ASecondPictureReplacesTheFirstAndAStoredPictureIsNeverDeleted)
{
    ProductFormState& form = openForm();
    const QString first = choosePicture(u"first.png"_s);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(test::pictureExists(images(), first));
    EXPECT_EQ(dialogs().fileRequests.last().title, u"Choose image"_s);
    const QString second = choosePicture(u"second.png"_s);
    // The names must differ, or the two checks below would contradict each other.
    ASSERT_NE(second, first);
    EXPECT_FALSE(test::pictureExists(images(), first));
    EXPECT_TRUE(test::pictureExists(images(), second));
    form.removeImage();
    EXPECT_FALSE(test::pictureExists(images(), second));
    EXPECT_FALSE(form.picture.value().has_value());

    Product product = addProduct(u"Cola"_s);
    const QString stored = choosePictureFor(product);
    product.imagePath = stored;
    ProductFormState& edit = openForm(product);
    // Only the form's reference is cleared; the file belongs to the stored product until a save
    // says otherwise, and stays even then.
    edit.removeImage();
    EXPECT_TRUE(test::pictureExists(images(), stored));
    const QString chosen = choosePicture(u"third.png"_s);
    // Closing without saving: the picture chosen here goes, the stored one stays.
    edit.discardPendingImage();
    EXPECT_FALSE(test::pictureExists(images(), chosen));
    EXPECT_TRUE(test::pictureExists(images(), stored));
}

// A failed import changes nothing: the picture chosen before stays selected, its file stays on
// disk, and the user is told why.
TEST_F(ProductFormTest, APictureThatIsNoImageKeepsTheCurrentOne)
{
    ProductFormState& form = openForm();
    const QString first = choosePicture(u"first.png"_s);
    // The name ends in .png but the content is text, so the file can only be refused by reading
    // it.
    const QString text = QDir(homePath()).filePath(u"notes.png"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    dialogs().fileAnswers.enqueue(text);
    test::await(form.pickImage());
    EXPECT_EQ(form.picture.value(), first);
    EXPECT_TRUE(test::pictureExists(images(), first));
    // Must be reset on the failing path as well.
    EXPECT_FALSE(form.importingPicture.value());
    EXPECT_EQ(lastNotification().title, u"Image"_s);
    EXPECT_EQ(lastNotification().message, u"Unsupported or corrupt image — could not read the picture."_s);
}

// The pause is tied to the form's lifetime: building it pauses the scanner and destroying it lets
// the scanner run again, with no separate call to open or close.
TEST_F(ProductFormTest, TheScannerIsPausedWhileTheFormIsOpen)
{
    // Fatal, because a scanner already paused would make the next check meaningless.
    ASSERT_FALSE(scanner().paused());
    openForm();
    EXPECT_TRUE(scanner().paused());
    m_form.reset();
    EXPECT_FALSE(scanner().paused());
}

TEST_F(ProductFormTest, GeneratedBarcodesAreInStoreEan13Codes)
{
    ProductFormState& form = openForm();
    form.generateBarcode();
    const QString first = form.barcode.value();
    form.generateBarcode();
    const QString second = form.barcode.value();
    for (const QString& code : {first, second}) {
        EXPECT_EQ(code.size(), 13);
        // EAN-13 numbers beginning with 20 are set aside for use inside a store, so they do not
        // clash with codes printed by manufacturers.
        EXPECT_TRUE(code.startsWith(u"20"_s));
        // Covers the check digit at the end, which length and prefix say nothing about.
        EXPECT_TRUE(isValidEan13(code));
    }
    // Generating again has to give a new code, not the same one.
    EXPECT_NE(first, second);
}

TEST_F(ProductFormTest, TheExpiryPickerRunsFrom2000To2100AndStartsOnTheDay)
{
    ProductFormState& form = openForm();
    dialogs().dateAnswers.enqueue(QDate(2031, 5, 10));
    test::await(form.pickExpiryDate());
    ASSERT_EQ(dialogs().dateRequests.size(), 1);
    const DateRequest first = dialogs().dateRequests[0];
    EXPECT_EQ(first.first, QDate(2000, 1, 1));
    EXPECT_EQ(first.last, QDate(2100, 12, 31));
    // With no date chosen yet the picker opens on today.
    EXPECT_EQ(first.initial, today());
    EXPECT_EQ(first.helpText, u"Select expiry date"_s);
    EXPECT_EQ(form.expiryDate.value(), QDate(2031, 5, 10));
    // Shown as day, month, year.
    EXPECT_EQ(form.expiryText(), u"10/05/2031"_s);

    // No answer is queued this time, which the scripted dialog treats as cancelled.
    test::await(form.pickExpiryDate());
    EXPECT_EQ(dialogs().dateRequests.last().initial, QDate(2031, 5, 10));
    // Cancelled: the day stays.
    EXPECT_EQ(form.expiryDate.value(), QDate(2031, 5, 10));

    Product old = addProduct(u"Old"_s, 1, std::nullopt, QDate(1990, 1, 1));
    ProductFormState& edit = openForm(old);
    test::await(edit.pickExpiryDate());
    // The stored day in 1990 lies before the first one allowed, so the picker starts at the lower
    // limit instead.
    EXPECT_EQ(dialogs().dateRequests.last().initial, QDate(2000, 1, 1));
    edit.clearExpiryDate();
    EXPECT_EQ(edit.expiryText(), QString());
}

// With a window of 30 days, day 0 to day 30 counts as soon and day 31 is ok. A product expiring
// today is therefore not expired yet; that begins with the day after.
TEST_F(ProductFormTest, TheExpiryHelpTellsTheDaysAndTheStatus)
{
    ProductFormState& form = openForm();
    const QDateTime now = Clock::current().now();
    EXPECT_EQ(form.expiryHelp(30, now).text, u"Optional — leave empty for products that do not expire"_s);
    EXPECT_EQ(form.expiryHelp(30, now).status, ExpiryStatus::none);
    struct Case {
        qint64 days;
        ExpiryStatus status;
    };
    for (const Case& c : {Case{-3, ExpiryStatus::expired}, Case{0, ExpiryStatus::soon},
             Case{30, ExpiryStatus::soon}, Case{31, ExpiryStatus::ok}}) {
        SCOPED_TRACE(c.days);
        form.expiryDate = today().addDays(c.days);
        const ProductFormState::ExpiryHelp help = form.expiryHelp(30, now);
        EXPECT_EQ(help.status, c.status);
        // The wording comes from expiryRelativeText(), so this checks that the form hands it the
        // right number of days.
        EXPECT_EQ(help.text, expiryRelativeText(c.days));
    }
}

// Stores an active-looking group with one add-on named after it, such as "Milk one", and gives the
// stored record with its new id. The nullopt ids mark the group and the add-on as new.
AddonGroup storedGroup(const QString& name)
{
    return test::await(AddonRepository().saveGroup(AddonGroupInput{
        std::nullopt, name, 0, 0, {AddonDraft{std::nullopt, name + u" one"_s, 0, true}}, true}));
}

// Links are compared with what was loaded: a save whose list ends up the same writes nothing, and
// a changed order alone is enough to write them.
TEST_F(ProductFormTest, AddOnLinksAreWrittenOnlyWhenTheSaveChangesThem)
{
    const AddonGroup milk = storedGroup(u"Milk"_s);
    const AddonGroup sugar = storedGroup(u"Sugar"_s);
    const AddonGroup syrup = storedGroup(u"Syrup"_s);
    const Product tea = addProduct(u"Tea"_s);
    // Done before the recorder below starts, so this write is not counted.
    test::await(AddonRepository().setGroupsForProduct(tea.id, {milk.id, sugar.id}));
    // Reads the table anew at each call, in the stored order.
    const auto links = [&] { return test::await(AddonRepository().groupIdsForProduct(tea.id)); };
    // Every write of the links announces itself.
    test::EventRecorder events(*services().find<ChangeEventBus>());
    // Counts from the start of the recorder, not from the last call. Waiting events are delivered
    // first, or the write of the latest save could be missed.
    const auto linkWrites = [&] {
        test::drainEvents();
        return std::count_if(events.begin(), events.end(),
            [](const DataChangeEvent& event) { return event.action == u"product.addons"_s; });
    };

    ProductFormState& form = openForm(tea);
    test::await(form.loadAddonLinks());
    ASSERT_TRUE(form.addonLinks().loaded());
    EXPECT_FALSE(form.addonsLoading.value());
    // Attached and removed again, the list is back to milk and sugar, so there is nothing to save.
    form.addonLinks().attachGroup(syrup);
    form.addonLinks().removeGroup(syrup.id);
    EXPECT_EQ(form.addonIdsToSave(), std::nullopt);
    ASSERT_TRUE(save());
    EXPECT_EQ(links(), (QStringList{milk.id, sugar.id}));
    EXPECT_EQ(linkWrites(), 0);

    ProductFormState& again = openForm(tea);
    test::await(again.loadAddonLinks());
    // One place up: milk, sugar becomes sugar, milk.
    again.addonLinks().moveGroup(sugar.id, -1);
    ASSERT_TRUE(save());
    EXPECT_EQ(links(), (QStringList{sugar.id, milk.id}));
    EXPECT_EQ(linkWrites(), 1);
}

// A new product has no links to compare with, so an empty list means there is nothing to write,
// and any attached group makes the save write them.
TEST_F(ProductFormTest, ANewProductWritesLinksOnlyWhenGroupsAreAttached)
{
    const AddonGroup milk = storedGroup(u"Milk"_s);
    const AddonGroup sugar = storedGroup(u"Sugar"_s);
    ProductFormState& plain = openForm();
    test::await(plain.loadAddonLinks());
    // A new form also loads the groups, so they can be offered before the product exists.
    EXPECT_EQ(plain.addonLinks().allGroups().size(), 2);
    plain.name = u"Water"_s;
    plain.salePriceText = u"1"_s;
    EXPECT_EQ(plain.addonIdsToSave(), std::nullopt);
    ASSERT_TRUE(save());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_addon_groups"_s), 0);

    ProductFormState& tea = openForm();
    test::await(tea.loadAddonLinks());
    tea.name = u"Tea"_s;
    tea.salePriceText = u"2"_s;
    // Sugar goes first although milk was stored first, which shows that the order of attaching is
    // kept.
    tea.addonLinks().attachGroup(sugar);
    tea.addonLinks().attachGroup(milk);
    ASSERT_TRUE(save());
    // Looked up by name, because the water from the first half is in the table too.
    const QString id = only(u"SELECT id FROM products WHERE name = 'Tea'"_s);
    EXPECT_EQ(test::await(AddonRepository().groupIdsForProduct(id)), (QStringList{sugar.id, milk.id}));
}

} // namespace
} // namespace zavod
