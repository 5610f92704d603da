/*
 * Checks the conversion between catalogue data and xlsx workbooks in both directions. Encoded
 * catalogues are decoded again and also opened in openpyxl, so that a mistake shared by writer and
 * reader would still show. Reading is tested with workbooks from openpyxl, with sheets assembled
 * from cell values and with XML parts zipped by hand, down to damaged and oversized files. Money
 * settings are passed in explicitly and the language is set to English, because amounts and error
 * texts depend on them.
 */
#include "core/translations.h"
#include "core/xlsx_reader.h"
#include "excel_fixture.h"
#include "products/product_excel_codec.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace zavod {
// Lets GoogleTest print a row when a comparison fails. It is found by argument-dependent lookup,
// so it has to stand in the namespace of the row type and not in the anonymous one below. Unset
// values show as a dash, which keeps them apart from empty texts.
void PrintTo(const ProductImportRow& r, std::ostream* os)
{
    const auto t = [](const std::optional<QString>& s) { return s ? s->toStdString() : std::string("-"); };
    const auto n = [](const std::optional<double>& d) { return d ? std::to_string(*d) : std::string("-"); };
    *os << r.rowNumber << " " << t(r.name) << "|" << t(r.variantName) << "|" << t(r.barcode) << "|"
        << t(r.categoryName) << "|" << t(r.unit) << "|" << t(r.description) << "|" << n(r.costPrice) << "|"
        << n(r.salePrice) << "|" << n(r.stockQty) << "|" << n(r.lowStockThreshold) << "|"
        << (r.expiryDate ? r.expiryDate->toString(Qt::ISODate).toStdString() : std::string("-")) << "|"
        << r.hasExpiryColumn << "|" << r.errors.join(u';').toStdString();
}
} // namespace zavod

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

// With two decimals, product amounts are hundredths and sheet amounts are whole units: 1250 is
// written as 12.5 and 80 as 0.8.
const MoneySettings kMoney{u"$"_s, 2, false};

class ProductExcelCodecTest : public ::testing::Test {
protected:
    // Column titles and error messages are compared as English text.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

QList<ProductImportRow> decodeSheet(const QList<QVariantList>& rows)
{
    return ProductExcelCodec::decode(workbookOf(rows), kMoney);
}

// A catalogue of a plain product, a product with two active variants and an inactive one, and
// a product with variants whose given variants are all inactive (written as a product row).
struct Catalogue {
    QList<Product> products;
    QHash<QString, QString> categories{{u"c1"_s, u"Drinks"_s}};
    QHash<QString, QList<ProductVariant>> variants;
};

Catalogue sampleCatalogue()
{
    Catalogue c;
    Product cola;
    cola.id = u"p1"_s;
    cola.name = u"Cola"_s;
    cola.barcode = u"111"_s;
    cola.categoryId = u"c1"_s;
    cola.costPrice = 80;
    cola.salePrice = 1250;
    cola.stockQty = 12.5;
    cola.unit = u"bottle"_s;
    cola.lowStockThreshold = 3;
    cola.expiryDate = QDate(2025, 3, 7);
    cola.description = u"Cold, 330 ml"_s;
    // Starts as a copy of Cola, so unit, threshold, prices and stock carry over and only the
    // differences are set.
    Product tea = cola;
    tea.id = u"p2"_s;
    tea.name = u"Tea"_s;
    tea.barcode.reset();
    // This id is not in the category map, so the exported category is blank and decodes as unset.
    tea.categoryId = u"gone"_s;
    tea.expiryDate.reset();
    tea.description.reset();
    tea.hasVariants = true;
    // Copied after Tea was changed, so Soup also has no barcode, no expiry date and the unknown
    // category. Moving the copy up would change the expected rows.
    Product soup = tea;
    soup.id = u"p3"_s;
    soup.name = u"Soup"_s;
    soup.salePrice = 500;
    c.products = {cola, tea, soup};
    // The inactive variant stands between the active ones, so leaving it out must not leave a gap
    // in the rows.
    c.variants.insert(u"p2"_s,
        {ProductVariant{u"v1"_s, u"p2"_s, u"Small"_s, {u"Small"_s}, u"221"_s, 300, 100, 4, true},
            ProductVariant{u"v2"_s, u"p2"_s, u"Old"_s, {u"Old"_s}, u"222"_s, 300, 100, 4, false},
            ProductVariant{u"v3"_s, u"p2"_s, u"Large"_s, {u"Large"_s}, std::nullopt, 450, 150, 0, true}});
    c.variants.insert(
        u"p3"_s, {ProductVariant{u"v4"_s, u"p3"_s, u"Cup"_s, {u"Cup"_s}, u"331"_s, 1, 1, 1, false}});
    return c;
}

// Unit, low-stock threshold and the expiry column flag are the same for all rows of the sample.
// Variant rows take unit and threshold from their product.
ProductImportRow expectedRow(int number, QString name, std::optional<QString> variant,
    std::optional<QString> barcode, std::optional<QString> category, double cost, double sale, double stock,
    std::optional<QDate> expiry, std::optional<QString> description)
{
    ProductImportRow row;
    row.rowNumber = number;
    row.name = std::move(name);
    row.variantName = std::move(variant);
    row.barcode = std::move(barcode);
    row.categoryName = std::move(category);
    row.unit = u"bottle"_s;
    row.description = std::move(description);
    row.costPrice = cost;
    row.salePrice = sale;
    row.stockQty = stock;
    row.lowStockThreshold = 3;
    row.expiryDate = expiry;
    row.hasExpiryColumn = true;
    return row;
}

TEST_F(ProductExcelCodecTest, EncodedCatalogueDecodesToTheSameRows)
{
    const Catalogue c = sampleCatalogue();
    const QList<ProductImportRow> rows = ProductExcelCodec::decode(
        ProductExcelCodec::encode(c.products, c.categories, c.variants, kMoney), kMoney);
    // Row 1 is the header, so data starts at 2. Tea's two active variants take rows 3 and 4 with
    // their own amounts: sale 300 and cost 100 become 3 and 1. Soup has no active variant and
    // falls back to a product row with its own price of 5, not the variant's 0.01.
    const QList<ProductImportRow> expected{
        expectedRow(
            2, u"Cola"_s, {}, u"111"_s, u"Drinks"_s, 0.8, 12.5, 12.5, QDate(2025, 3, 7), u"Cold, 330 ml"_s),
        expectedRow(3, u"Tea"_s, u"Small"_s, u"221"_s, {}, 1, 3, 4, {}, {}),
        expectedRow(4, u"Tea"_s, u"Large"_s, {}, {}, 1.5, 4.5, 0, {}, {}),
        expectedRow(5, u"Soup"_s, {}, {}, {}, 0.8, 5, 12.5, {}, {}),
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ProductExcelCodecTest, ExportOpensInOpenpyxlWithHeaderTypesAndWidths)
{
    const Catalogue c = sampleCatalogue();
    QTemporaryDir folder;
    const QString path = folder.filePath(u"products.xlsx"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ProductExcelCodec::encode(c.products, c.categories, c.variants, kMoney));
    // Closed before Python opens the path, so that the whole workbook is on disk.
    file.close();
    const std::optional<QString> out = runPython(uR"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
print(json.dumps({"sheets": book.sheetnames, "rows": rows, "bold": sheet["A1"].font.b,
    "widths": [round(sheet.column_dimensions[l].width) for l in "ABCDEFGHIJK"]}))
)"_s,
        {path});
    // No output is taken to mean that the Python module is absent, and the test is skipped instead
    // of failed.
    if (!out) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    const QJsonObject seen = QJsonDocument::fromJson(out->toUtf8()).object();
    EXPECT_EQ(seen[u"sheets"_s].toArray(), QJsonArray{u"Products"_s});
    EXPECT_TRUE(seen[u"bold"_s].toBool());
    // The spreadsheet adds its padding to a character width.
    EXPECT_EQ(seen[u"widths"_s].toArray(), (QJsonArray{29, 19, 17, 19, 13, 13, 11, 11, 19, 15, 35}));
    const QJsonArray rows = seen[u"rows"_s].toArray();
    // One header row plus the four data rows.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toArray(),
        (QJsonArray{u"Name"_s, u"Variant"_s, u"Barcode"_s, u"Category"_s, u"Cost Price"_s, u"Sale Price"_s,
            u"Stock Qty"_s, u"Unit"_s, u"Low Stock Threshold"_s, u"Expiry Date"_s, u"Description"_s}));
    // A product row has an empty variant cell. The barcode is stored as text and the date as ISO
    // text, not as a spreadsheet date.
    EXPECT_EQ(rows[1].toArray(),
        (QJsonArray{u"Cola"_s, QJsonValue(), u"111"_s, u"Drinks"_s, 0.8, 12.5, 12.5, u"bottle"_s, 3,
            u"2025-03-07"_s, u"Cold, 330 ml"_s}));
    // Index 3 is the row after Tea's Small; the inactive variant has been passed over.
    EXPECT_EQ(rows[3].toArray()[1].toString(), u"Large"_s);
}

TEST_F(ProductExcelCodecTest, WorkbooksWrittenByOpenpyxlDecodeByTheCellTextRules)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"theirs.xlsx"_s);
    // A title row and an empty row precede the header, whose titles differ from the exported ones
    // in case, spacing and wording. The data rows mix numbers, texts, dates, booleans and
    // formulas, as a sheet made by hand might.
    const std::optional<QString> out = runPython(uR"(
import sys, datetime, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Stock list"
sheet.append(["Shop inventory"])
sheet.append([])
sheet.append(["NAME", "Sale  Price", "Best before", "Barcode", "Unit", "Stock Qty"])
sheet.append(["Milk", 2.5, datetime.date(2024, 3, 15), 4006381333931, True, "=1+2"])
sheet.append(["Bread", "1,234.50", datetime.datetime(2025, 2, 1, 9, 30), "0042", False, 7])
sheet.append(["Eggs", "=A1", 45366, None, None, None])
book.save(sys.argv[1])
)"_s,
        {path});
    if (!out) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<ProductImportRow> rows = ProductExcelCodec::decode(file.readAll(), kMoney);
    ASSERT_EQ(rows.size(), 3);

    // The header is on sheet row 3, so the first data row is 4; the rows above it still count.
    EXPECT_EQ(rows[0].rowNumber, 4);
    EXPECT_EQ(rows[0].salePrice, 2.5);
    EXPECT_EQ(rows[0].expiryDate, QDate(2024, 3, 15));
    // A barcode stored as a number reads as its plain digits, without exponent or decimals.
    EXPECT_EQ(rows[0].barcode, u"4006381333931"_s);
    EXPECT_EQ(rows[0].unit, u"true"_s);
    // A formula cell reads as its formula, which is no number.
    EXPECT_EQ(rows[0].errors, QStringList{u"Stock Qty \"1+2\" is not a valid number"_s});

    EXPECT_TRUE(rows[1].isValid()) << rows[1].errors.join(u"; "_s).toStdString();
    // The comma in "1,234.50" separates thousands.
    EXPECT_EQ(rows[1].salePrice, 1234.5);
    // The time of day is dropped.
    EXPECT_EQ(rows[1].expiryDate, QDate(2025, 2, 1));
    // Stored as text, so the leading zeros survive.
    EXPECT_EQ(rows[1].barcode, u"0042"_s);
    EXPECT_EQ(rows[1].unit, u"false"_s);
    EXPECT_EQ(rows[1].stockQty, 7);

    // A plain number in the expiry column is taken as a spreadsheet day count, and 45366 is 15
    // March 2024.
    EXPECT_EQ(rows[2].expiryDate, QDate(2024, 3, 15));
    EXPECT_EQ(rows[2].errors, QStringList{u"Sale Price \"A1\" is not a valid number"_s});
}

// Not the usual sheet1.xml, so a reader has to follow the workbook's relationships to find the
// sheet.
const QString kSheetPart = u"xl/worksheets/data.xml"_s;

// The parts of a workbook written by hand around the given sheet; without `withSheet` the
// workbook lists no sheet.
QList<std::pair<QString, QByteArray>> handWrittenParts(const QByteArray& sheetXml, bool withSheet = true)
{
    const QByteArray sheets = withSheet ? "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId7\"/>" : "";
    // The relationship id rId7 links the sheet entry to its part, here by a target that starts at
    // the root of the package. The order matters as well: another test extends the workbook
    // relationships as element 3.
    return {
        {u"[Content_Types].xml"_s,
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {u"_rels/.rels"_s,
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {u"xl/workbook.xml"_s,
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                + sheets + "</sheets></workbook>"},
        {u"xl/_rels/workbook.xml.rels"_s,
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId7\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"/xl/worksheets/data.xml\"/></Relationships>"},
        {kSheetPart, sheetXml},
    };
}

QByteArray handWrittenWorkbook(const QByteArray& sheetXml, bool withSheet = true)
{
    return zipOf(handWrittenParts(sheetXml, withSheet));
}

TEST_F(ProductExcelCodecTest, InlineStringsAndCellsWithoutReferencesAreRead)
{
    // Neither the first row nor its cells say where they are, so their positions are counted. In
    // row 3 the cell for B comes before the one for A, and the references decide. Text split into
    // runs is joined, "Sale" and " price" making one title, while the phonetic text in rPh is left
    // out.
    const QByteArray sheet
        = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
          "<row><c t=\"inlineStr\"><is><t>Name</t></is></c><c t=\"inlineStr\"><is><r><t>Sale</t></r>"
          "<r><t xml:space=\"preserve\"> price</t></r></is></c></row>"
          "<row r=\"3\"><c r=\"B3\"><v>4.25</v></c><c r=\"A3\" t=\"inlineStr\"><is><t>Jam</t>"
          "<rPh><t>ignored</t></rPh></is></c></row></sheetData></worksheet>";
    const QList<ProductImportRow> rows = ProductExcelCodec::decode(handWrittenWorkbook(sheet), kMoney);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].rowNumber, 3);
    EXPECT_EQ(rows[0].name, u"Jam"_s);
    EXPECT_EQ(rows[0].salePrice, 4.25);
    // The sheet has no expiry title. The flag tells that apart from a column whose cell is empty.
    EXPECT_FALSE(rows[0].hasExpiryColumn);
}

TEST_F(ProductExcelCodecTest, HeaderRowIsFoundByItsTitles)
{
    struct Case {
        const char* what;
        QList<QVariantList> sheet;
        int rows;
        std::optional<QString> name; // of the first row
        std::optional<QDate> expiry;
    };
    const QDate day(2025, 3, 7);
    // A header needs Name and at least one more known title: Colour does not count, Tax does even
    // though its values are not read. Titles match regardless of letter case and extra blanks, and
    // the first of two equal columns wins. In the last case the header is found, but rows that are
    // empty or hold only blanks yield nothing.
    const Case cases[] = {
        {"header on row 3", {{u"Price list"_s}, {u"March"_s}, {u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, 2.0}},
            1, u"Jam"_s, {}},
        {"only Name is no header", {{u"Name"_s, u"Colour"_s}, {u"Jam"_s, u"red"_s}}, 0, {}, {}},
        {"first of two Name columns", {{u"Name"_s, u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, u"Honey"_s, 2.0}},
            1, u"Jam"_s, {}},
        {"letter case and doubled blanks",
            {{u"  nAmE "_s, u"COST  PRICE"_s, u"Sale Price"_s}, {u"Jam"_s, 1.0, 2.0}}, 1, u"Jam"_s, {}},
        {"Expiry", {{u"Name"_s, u"Sale Price"_s, u"Expiry"_s}, {u"Jam"_s, 2.0, u"2025-03-07"_s}}, 1, u"Jam"_s,
            day},
        {"Best before", {{u"Name"_s, u"Sale Price"_s, u"Best before"_s}, {u"Jam"_s, 2.0, u"7.3.25"_s}}, 1,
            u"Jam"_s, day},
        {"Arabic expiry",
            {{u"Name"_s, u"Sale Price"_s, u"تاريخ الانتهاء"_s}, {u"Jam"_s, 2.0, u"٠٧/٠٣/٢٠٢٥"_s}}, 1,
            u"Jam"_s, day},
        {"Tax is known and not read", {{u"Name"_s, u"Tax"_s}, {u"Jam"_s, u"lots"_s}}, 1, u"Jam"_s, {}},
        {"blank rows are passed over", {{u"Name"_s, u"Sale Price"_s}, {}, {u""_s, u" "_s}}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ProductImportRow> rows = decodeSheet(c.sheet);
        // Stops the test on a wrong count, because the lines below index the first row.
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(rows[0].name, c.name);
            EXPECT_EQ(rows[0].expiryDate, c.expiry);
        }
    }
}

TEST_F(ProductExcelCodecTest, RowsKeepTheirSheetNumbersAndCollectEveryError)
{
    const QList<ProductImportRow> rows = decodeSheet({
        {u"Name"_s, u"Sale Price"_s, u"Stock Qty"_s, u"Expiry Date"_s},
        {u"Jam"_s, 2.0},
        {},
        {u""_s, u""_s, -3.0, u"soon"_s},
    });
    // The empty row gives no result but still counts, so the next one is reported as sheet row 4,
    // where the user will find it.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].rowNumber, 4);
    // One row gathers all its errors instead of stopping at the first.
    EXPECT_EQ(rows[1].errors,
        (QStringList{u"Name is required"_s, u"Sale Price is required"_s, u"Stock Qty must be at least 0"_s,
            u"Expiry Date \"soon\" is not a valid date (use yyyy-MM-dd)"_s}));
}

TEST_F(ProductExcelCodecTest, NumberTextsAreReadLeniently)
{
    // Commas group thousands, Arabic and Persian digits are accepted, and U+066B is a decimal
    // separator. A percent sign is dropped without dividing, so "15 %" is 15, and the currency
    // symbol may stand on either side. Two decimal points make the text invalid.
    const std::pair<QString, std::optional<double>> cases[] = {
        {u"1,234.50"_s, 1234.5},
        {u"١٢٣٫٥"_s, 123.5},
        {u"۱۲"_s, 12},
        {u"15 %"_s, 15},
        {u"$12.5"_s, 12.5},
        {u"12.5 $"_s, 12.5},
        {u"0"_s, 0},
        {u"twelve"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const QList<ProductImportRow> rows = decodeSheet({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, text}});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].salePrice, expected) << text.toStdString();
        if (!expected) {
            // The message quotes the text as typed. The row itself is still returned, only without
            // a price.
            EXPECT_EQ(rows[0].errors, QStringList{u"Sale Price \""_s + text + u"\" is not a valid number"_s});
        }
    }
}

TEST_F(ProductExcelCodecTest, ExpiryTextsFollowTheDateRule)
{
    // Day comes before month, so 07/03/2025 is 7 March. 03/25/2025 has no month 25 and is read the
    // other way round. A month without a day means its last day: 2025-02 gives the 28th. Direction
    // marks and the fraction of a day count are ignored. 31/04/2025 fits neither order and gives
    // no date; it does not roll over to 1 May.
    const std::pair<QString, std::optional<QDate>> cases[] = {
        {u"2025-03-07"_s, QDate(2025, 3, 7)},
        {u"2025-03-07T10:30:00"_s, QDate(2025, 3, 7)},
        {u"07/03/2025"_s, QDate(2025, 3, 7)},
        {u"03/25/2025"_s, QDate(2025, 3, 25)},
        {u"7.3.25"_s, QDate(2025, 3, 7)},
        {u"2025-02"_s, QDate(2025, 2, 28)},
        {u"03/2024"_s, QDate(2024, 3, 31)},
        {u"45366"_s, QDate(2024, 3, 15)},
        {u"45366.75"_s, QDate(2024, 3, 15)},
        {u"7 Mar 2025"_s, QDate(2025, 3, 7)},
        {u"March 7, 2025"_s, QDate(2025, 3, 7)},
        {u"7-Mar-2025"_s, QDate(2025, 3, 7)},
        {u"March 2025"_s, QDate(2025, 3, 31)},
        {u"\u200f2025-03-07"_s, QDate(2025, 3, 7)},
        {u"31/04/2025"_s, std::nullopt},
        {u"13/13/2025"_s, std::nullopt},
        {u"29/02/2025"_s, std::nullopt},
        {u"1899-12-31"_s, std::nullopt},
        {u"19999"_s, std::nullopt},
        {u"next week"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Cells are built directly, so the date rule is tested apart from reading a workbook.
        XlsxCell cell;
        cell.kind = XlsxCellKind::text;
        cell.text = text;
        EXPECT_EQ(ProductExcelCodec::parseDate(cell), expected) << text.toStdString();
    }
    // A number cell must give the same date as the text "45366" above.
    XlsxCell serial;
    serial.kind = XlsxCellKind::number;
    serial.number = 45366;
    EXPECT_EQ(ProductExcelCodec::parseDate(serial), QDate(2024, 3, 15));
}

// Blanks compress to almost nothing: a small file whose sheet inflates past the reader's limit.
QByteArray oversizedSheet()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [path, content] : handWrittenParts({})) {
        QuaZipFile out(&zip);
        out.open(QIODevice::WriteOnly, QuaZipNewInfo(path));
        if (path != kSheetPart) {
            out.write(content);
        } else {
            // Holds a valid header and, after the blanks, a Jam row. A reader without a limit
            // would return one row, so an empty result shows that the limit took effect.
            out.write("<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Name</t></is></c>"
                      "<c t=\"inlineStr\"><is><t>Unit</t></is></c></row><row r=\"2\">");
            const QByteArray blanks(8 * 1024 * 1024, ' ');
            // Written in blocks of 8 MiB to avoid building the whole sheet in memory. The loop
            // also runs when the total equals the limit, so the blanks alone always exceed it.
            for (qint64 written = 0; written <= XlsxReader::kDefaultPartLimit; written += blanks.size()) {
                out.write(blanks);
            }
            out.write("<c t=\"inlineStr\"><is><t>Jam</t></is></c></row></sheetData></worksheet>");
        }
        // An entry has to be closed before the next one is opened in the same archive.
        out.close();
    }
    // Closing writes the zip directory into the buffer; returned earlier, the bytes would be no
    // readable archive.
    zip.close();
    return bytes;
}

// The sheet part of a workbook of our own writer, as stored.
QByteArray sheetXmlOf(const QByteArray& workbook)
{
    // The buffer needs an array it may modify, hence the copy of the constant argument.
    QByteArray bytes = workbook;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // A workbook that cannot be opened gives an empty array, which makes the caller's search fail.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(u"xl/worksheets/sheet1.xml"_s)) {
        return {};
    }
    QuaZipFile part(&zip);
    return part.open(QIODevice::ReadOnly) ? part.readAll() : QByteArray();
}

TEST_F(ProductExcelCodecTest, CharactersXmlCannotCarryAreStoredEscapedAndReadBack)
{
    // A pasted manual line break brings U+000B; the last cases are literal texts that look
    // like an escape and must not be read as one.
    const std::pair<QString, QByteArray> cases[] = {
        {u"Tea\u000Bhouse"_s, "Tea_x000B_house"},
        {u"Nul"_s + QChar(0) + u"byte"_s, "Nul_x0000_byte"},
        {u"Unit\u001Fsep\u0001"_s, "Unit_x001F_sep_x0001_"},
        {u"Odd\uFFFE\uFFFF"_s, "Odd_xFFFE__xFFFF_"},
        {u"Tab\tline\nkept"_s, "Tab\tline\nkept"},
        {u"Pasted\r\nbreak"_s, "Pasted_x000D_\nbreak"},
        {u"Code _x0041_ as typed"_s, "Code _x005F_x0041_ as typed"},
        {u"_x005F_"_s, "_x005F_x005F_"},
        {u"_x12G4_ and _x12"_s, "_x12G4_ and _x12"},
    };
    // A carriage return is escaped because XML parsers turn "\r\n" into "\n", while tab and line
    // feed stay as they are. In a text that already looks like an escape the first underscore is
    // stored as _x005F_, so "_x0041_" does not come back as "A". "_x12G4_" is not four hex digits
    // and needs nothing.
    for (const auto& [name, stored] : cases) {
        Product product;
        product.id = u"p1"_s;
        product.name = name;
        product.categoryId = u"c1"_s;
        product.salePrice = 100;
        product.unit = u"piece"_s;
        product.hasVariants = true;
        // The same text serves as product, variant and category name, so three columns are checked
        // at once. The variant has to be active for its name to be written.
        const QHash<QString, QList<ProductVariant>> variants{
            {u"p1"_s, {ProductVariant{u"v1"_s, u"p1"_s, name, {name}, std::nullopt, 100, 50, 1, true}}}};
        const QByteArray workbook = ProductExcelCodec::encode({product}, {{u"c1"_s, name}}, variants, kMoney);
        // Looks at the stored XML as well, since a round trip would also succeed if writer and
        // reader agreed on some other escape.
        EXPECT_TRUE(sheetXmlOf(workbook).contains(stored)) << stored.toStdString();
        const QList<ProductImportRow> rows = ProductExcelCodec::decode(workbook, kMoney);
        ASSERT_EQ(rows.size(), 1) << stored.toStdString();
        EXPECT_EQ(rows[0].name, name) << stored.toStdString();
        EXPECT_EQ(rows[0].variantName, name) << stored.toStdString();
        EXPECT_EQ(rows[0].categoryName, name) << stored.toStdString();
    }
}

TEST_F(ProductExcelCodecTest, EscapesInSharedInlineAndFormulaStringsAreRead)
{
    // Covers three ways to store text: type s is an index into the shared strings, inlineStr holds
    // the text itself, and str is the result of a formula. A2 points to index 2, the third shared
    // string.
    QList<std::pair<QString, QByteArray>> parts = handWrittenParts(
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>Unit</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"inlineStr\"><is>"
        "<t>Big_x000b_pack</t></is></c><c r=\"C2\" t=\"str\"><v>box_x000D_</v></c></row>"
        "</sheetData></worksheet>");
    // Element 3 is the workbook's relationships part. The target here is relative, so it resolves
    // to xl/strings.xml, beside the workbook.
    parts[3].second.replace("</Relationships>",
        "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"strings.xml\"/></Relationships>");
    parts.append({u"xl/strings.xml"_s,
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>Name</t></si><si><t>Variant</t></si>"
        "<si><r><t>Jam_x000B_</t></r><r><t>jar _x005F_x0041_</t></r></si></sst>"});
    const QList<ProductImportRow> rows = ProductExcelCodec::decode(zipOf(parts), kMoney);
    ASSERT_EQ(rows.size(), 1);
    // Runs are joined and escapes decoded once: _x005F_x0041_ becomes the literal "_x0041_" and is
    // not decoded again to "A".
    EXPECT_EQ(rows[0].name, u"Jam\u000Bjar _x0041_"_s);
    // Lower-case hex digits are accepted too.
    EXPECT_EQ(rows[0].variantName, u"Big\u000Bpack"_s);
    // The escaped carriage return at the end is decoded and then trimmed as blank space.
    EXPECT_EQ(rows[0].unit, u"box"_s);
}

// Overwrites 24 bytes that start 16 bytes after the 24-character entry name. The length does not
// change, so the offsets in the zip directory stay right and the damage shows only when the sheet
// is read.
QByteArray damagedSheet(QByteArray workbook)
{
    const qsizetype sheet = workbook.indexOf("xl/worksheets/sheet1.xml");
    return workbook.replace(sheet + 40, 24, QByteArray(24, '\x5a'));
}

TEST_F(ProductExcelCodecTest, BadFilesGiveNoRows)
{
    const QByteArray good = workbookOf({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, 2.0}});
    // The undamaged workbook must give one row, or the empty results below would prove nothing.
    ASSERT_EQ(ProductExcelCodec::decode(good, kMoney).size(), 1);
    // The cases fail at different stages: opening the zip, finding the workbook and its sheet,
    // unpacking the part, parsing its XML, and finding a header. Each must end in an empty list.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not a zip", "Name,Sale Price\nJam,2\n"},
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"damaged sheet", damagedSheet(good)},
        {"zip without a workbook", zipOf({{u"hello.txt"_s, "hi"}})},
        {"workbook without sheets", handWrittenWorkbook("<worksheet/>", false)},
        {"sheet that is no XML", handWrittenWorkbook("<worksheet><sheetData><row>")},
        {"no header", workbookOf({{u"Jam"_s, 2.0}, {u"Honey"_s, 3.0}})},
        {"oversized sheet", oversizedSheet()},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_TRUE(ProductExcelCodec::decode(bytes, kMoney).isEmpty()) << what;
    }
}

} // namespace
} // namespace zavod::test
