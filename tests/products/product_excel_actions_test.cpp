/*
 * Runs catalogue export and import through the controller with scripted file dialogs and a test
 * database. A test signs a user in, fills the database or writes a workbook, queues the dialog's
 * answer and waits for the action to end. Results are then read from the import signal, the
 * notifications and direct SQL counts. The answer must be queued before the action starts, since
 * the action takes it from the dialog while running.
 */
#include "excel_fixture.h"
#include "products/expiry.h"
#include "products/product_excel_codec.h"
#include "products/products_controller.h"
#include "products_screen_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ProductExcelActionsTest : public test::ProductsScreenTest {
protected:
    // Holds copies of both signal arguments, which are used after the emission is over.
    struct Finished {
        ProductImportResult result;
        QList<ProductImportRow> invalid;
    };

    // Imports the file at `path` through the scripted open dialog; what the result dialog was given.
    std::optional<Finished> importFile(const QString& path)
    {
        // Stays empty when the signal never comes, which is how tests tell a refused or cancelled
        // import from one that ended with zero counts.
        std::optional<Finished> seen;
        // Ties the connection to this call. Without it the lambda would stay connected after the
        // return and write to a local that no longer exists at the next import.
        QObject context;
        QObject::connect(&controller().catalogue(), &CatalogueController::importFinished, &context,
            [&seen](const ProductImportResult& result, const QList<ProductImportRow>& invalid) {
                seen = Finished{result, invalid};
            });
        dialogs().fileAnswers.enqueue(path);
        test::await(controller().catalogue().importExcel());
        return seen;
    }

    // Replaces a file of the same name. The local file object closes on return, so the bytes are
    // on disk before the caller uses the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    int productCount() { return scalar(u"SELECT COUNT(*) FROM products"_s).toInt(); }

    QTemporaryDir m_folder;
};

TEST_F(ProductExcelActionsTest, ExportThenImportOfTheSameFileUpdatesWhatHasABarcode)
{
    signInAsOwner();
    const Category drinks = addCategory(u"Drinks"_s);
    // Cola has a barcode, the nuts have none, Tea has one variant with a barcode and one without,
    // and Retired is inactive. Import thus meets rows it can match by barcode and rows it cannot.
    addProduct(u"Cola"_s, 12, u"111"_s, QDate(2030, 1, 2), true, drinks.id);
    addProduct(u"Loose nuts"_s, 3);
    const Product tea = addProduct(u"Tea"_s, 0);
    addVariant(tea.id, u"Small"_s, 4, 60, u"221"_s);
    addVariant(tea.id, u"Large"_s, 2, 80, std::nullopt, 1);
    addProduct(u"Retired"_s, 1, u"999"_s, std::nullopt, false);
    openAndLoad();

    // A file of the same size is there already: it is replaced all the same.
    const QString path = m_folder.filePath(u"catalogue.xlsx"_s);
    dialogs().fileAnswers.enqueue(path);
    test::await(controller().catalogue().exportExcel());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    writeFile(u"catalogue.xlsx"_s, QByteArray(bytes.size(), 'x'));
    dialogs().fileAnswers.enqueue(path);
    test::await(controller().catalogue().exportExcel());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Rows are compared instead of raw bytes, because entries in a zip can carry times that differ
    // between two exports.
    EXPECT_EQ(ProductExcelCodec::decode(written.readAll()), ProductExcelCodec::decode(bytes));

    ASSERT_EQ(dialogs().fileRequests.size(), 2);
    EXPECT_EQ(dialogs().fileRequests[0].title, u"Export Excel"_s);
    EXPECT_EQ(dialogs().fileRequests[0].suggestedName,
        u"products_"_s + today().toString(u"yyyyMMdd"_s) + u".xlsx"_s);
    EXPECT_EQ(lastNotification().message, u"Catalog exported to "_s + path);
    EXPECT_FALSE(controller().catalogue().exporting.value());
    // Tea appears through its two variants with no row of its own, and the inactive product is
    // left out.
    const QStringList names = [&] {
        QStringList shown;
        for (const ProductImportRow& row : ProductExcelCodec::decode(bytes)) {
            shown << row.name.value_or(QString()) + u'/' + row.variantName.value_or(QString());
        }
        return shown;
    }();
    EXPECT_EQ(names, (QStringList{u"Cola/"_s, u"Loose nuts/"_s, u"Tea/Small"_s, u"Tea/Large"_s}));

    // Taken before the import, so the difference shows what the import alone wrote.
    const int movements = scalar(u"SELECT COUNT(*) FROM stock_movements"_s).toInt();
    const std::optional<Finished> finished = importFile(path);
    ASSERT_TRUE(finished);
    // The first count is the nuts: with no barcode to match, the row becomes a second product of
    // that name.
    EXPECT_EQ(finished->result, (ProductImportResult{1, 2, 1, 1}));
    EXPECT_TRUE(finished->invalid.isEmpty());
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM stock_movements"_s).toInt(), movements + 1); // the copied nuts' stock
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products WHERE name = 'Loose nuts'"_s).toInt(), 2);
    EXPECT_EQ(parseExpiryDate(scalar(u"SELECT expiry_date FROM products WHERE barcode = '111'"_s).toString()),
        QDate(2030, 1, 2));
    EXPECT_FALSE(controller().catalogue().importing.value());
}

TEST_F(ProductExcelActionsTest, NamesWithAPastedLineBreakExportAndImportBackWhole)
{
    signInAsOwner();
    // Counted before the test adds its category. The final total of one more therefore means that
    // the import found the category by its exact name, U+000B included, and created none.
    const int categories = scalar(u"SELECT COUNT(*) FROM categories"_s).toInt();
    const QString name = u"Tea\u000Bhouse blend"_s;
    const Category category = addCategory(u"Hot\u000Bdrinks"_s);
    addProduct(name, 2, std::nullopt, std::nullopt, true, category.id);
    openAndLoad();

    const QString path = m_folder.filePath(u"catalogue.xlsx"_s);
    dialogs().fileAnswers.enqueue(path);
    test::await(controller().catalogue().exportExcel());
    ASSERT_EQ(lastNotification().message, u"Catalog exported to "_s + path);

    const std::optional<Finished> finished = importFile(path);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->invalid.isEmpty());
    // Without a barcode the row comes back as a new product of the same name and category.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM products WHERE name = ? AND category_id = ?"_s, {name, category.id})
            .toInt(),
        2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories"_s).toInt(), categories + 1);
}

TEST_F(ProductExcelActionsTest, InvalidRowsAreListedAndNotImported)
{
    signInAsOwner();
    // The header is sheet row 1, so Honey is row 3 and the nameless row is 4. Honey has an empty
    // price and a negative stock, and both errors are kept.
    const QString path = writeFile(u"mixed.xlsx"_s,
        test::workbookOf({{u"Name"_s, u"Sale Price"_s, u"Stock Qty"_s}, {u"Jam"_s, 2.0, 1.0},
            {u"Honey"_s, u""_s, -3.0}, {u""_s, 1.0}}));
    const std::optional<Finished> finished = importFile(path);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->result, (ProductImportResult{1, 0, 0, 0}));
    ASSERT_EQ(finished->invalid.size(), 2);
    EXPECT_EQ(finished->invalid[0].rowNumber, 3);
    EXPECT_EQ(finished->invalid[0].errors,
        (QStringList{u"Sale Price is required"_s, u"Stock Qty must be at least 0"_s}));
    EXPECT_EQ(finished->invalid[1].errors, QStringList{u"Name is required"_s});
    // Invalid rows do not hold back the valid one: Jam is stored.
    EXPECT_EQ(productCount(), 1);
}

TEST_F(ProductExcelActionsTest, UnreadableFilesGiveZeroCountsAndWriteNothing)
{
    signInAsOwner();
    const QByteArray good = test::workbookOf({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, 2.0}});
    const std::pair<const char*, QByteArray> cases[] = {
        {"text file", "Name;Sale Price\nJam;2\n"},
        {"corrupt zip", good.left(good.size() - 40)},
        {"no sheets", test::zipOf({{u"xl/workbook.xml"_s, "<workbook><sheets/></workbook>"}})},
        {"no header", test::workbookOf({{u"Jam"_s, 2.0}})},
        {"all rows invalid", test::workbookOf({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, u"free"_s}})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::optional<Finished> finished = importFile(writeFile(u"bad.xlsx"_s, bytes));
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->result, ProductImportResult{});
        // The name is a C string; turning it into a std::string compares characters and not
        // addresses. Only the last case gets as far as reading a row, where "free" is no number.
        EXPECT_EQ(finished->invalid.size(), std::string(what) == "all rows invalid" ? 1 : 0);
    }
    EXPECT_EQ(productCount(), 0);
    // An import that stores nothing leaves no audit entry either.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM audit_logs WHERE action = 'product.import'"_s).toInt(), 0);
}

TEST_F(ProductExcelActionsTest, CancelledDialogsAndMissingPermissionDoNothing)
{
    signInAsOwner();
    // With no answer queued the dialog counts as cancelled, and the blank path below is treated
    // the same way. Neither may notify, which is checked before the cashier signs in.
    test::await(controller().catalogue().exportExcel());
    EXPECT_TRUE(importFile(u"  "_s) == std::nullopt);
    EXPECT_TRUE(notifications().isEmpty());

    signInAsCashier();
    // The file is one that could be imported, so the missing result is due to the permission
    // alone.
    const QString path
        = writeFile(u"one.xlsx"_s, test::workbookOf({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, 2.0}}));
    EXPECT_TRUE(importFile(path) == std::nullopt);
    test::await(controller().catalogue().exportExcel());
    // One notification for the refused import and one for the refused export.
    ASSERT_EQ(notifications().size(), 2);
    EXPECT_EQ(lastNotification().title, u"Permission"_s);
    EXPECT_EQ(lastNotification().message, u"You do not have permission to manage products"_s);
    EXPECT_EQ(productCount(), 0);
}

} // namespace
} // namespace zavod
