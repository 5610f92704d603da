/*
 * Converts between catalogue products and the bytes of an xlsx workbook. Writing follows the fixed
 * column order of kColumns, while reading finds columns by their titles, so an imported sheet may
 * order them freely. In decode, rows pass through headerOf until one qualifies as the header; each
 * later row that is not blank goes through readRow, which gathers error texts instead of stopping
 * at the first. cellText is the common ground for text, numbers and titles, whereas dates go
 * through parseDate, which also looks at the cell kind. No state is kept between calls.
 */
#include "products/product_excel_codec.h"

#include "core/translations.h"
#include "core/xlsx_reader.h"
#include "core/xlsx_writer.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// What a column can mean to the reader, whatever its position or the wording of its title.
enum class Field {
    name,
    variant,
    barcode,
    category,
    costPrice,
    salePrice,
    stockQty,
    unit,
    taxRate,
    lowStockThreshold,
    description,
    expiryDate
};

struct ColumnSpec {
    const char16_t* title;
    double width;
};

// The written columns, in order.
constexpr ColumnSpec kColumns[] = {
    {u"Name", 28},
    {u"Variant", 18},
    {u"Barcode", 16},
    {u"Category", 18},
    {u"Cost Price", 12},
    {u"Sale Price", 12},
    {u"Stock Qty", 10},
    {u"Unit", 10},
    {u"Low Stock Threshold", 18},
    {u"Expiry Date", 14},
    {u"Description", 34},
};

// Keys must be lower case with single spaces, because headerOf brings a title into that form
// before the lookup. Several titles may lead to one field.
const QHash<QString, Field>& headerTitles()
{
    static const QHash<QString, Field> titles{
        {u"name"_s, Field::name},
        {u"variant"_s, Field::variant},
        {u"variant name"_s, Field::variant},
        {u"variation"_s, Field::variant},
        {u"barcode"_s, Field::barcode},
        {u"category"_s, Field::category},
        {u"cost price"_s, Field::costPrice},
        {u"sale price"_s, Field::salePrice},
        {u"stock qty"_s, Field::stockQty},
        {u"unit"_s, Field::unit},
        {u"tax rate"_s, Field::taxRate},
        {u"tax"_s, Field::taxRate},
        {u"low stock threshold"_s, Field::lowStockThreshold},
        {u"description"_s, Field::description},
        {u"expiry date"_s, Field::expiryDate},
        {u"expiry"_s, Field::expiryDate},
        {u"expiration date"_s, Field::expiryDate},
        {u"expiration"_s, Field::expiryDate},
        {u"exp date"_s, Field::expiryDate},
        {u"exp. date"_s, Field::expiryDate},
        {u"best before"_s, Field::expiryDate},
        {u"تاريخ الانتهاء"_s, Field::expiryDate},
        {u"تاريخ انتهاء الصلاحية"_s, Field::expiryDate},
        {u"انتهاء الصلاحية"_s, Field::expiryDate},
        {u"الصلاحية"_s, Field::expiryDate},
    };
    return titles;
}

using HeaderMap = QHash<Field, int>; // field → first column holding its title

// Maps the fields a row names to their columns; titles that are not known are ignored. If "Expiry"
// stands in column 9 and "Best before" in column 11, column 9 wins, as a field already in the map
// is not replaced.
HeaderMap headerOf(const XlsxRow& row)
{
    HeaderMap map;
    for (const XlsxCell& cell : row.cells) {
        const QString title = ProductExcelCodec::cellText(cell).simplified().toLower();
        const auto found = headerTitles().constFind(title);
        if (!title.isEmpty() && found != headerTitles().constEnd() && !map.contains(*found)) {
            map.insert(*found, cell.column);
        }
    }
    return map;
}

// With two decimals, 1250 minor units become 12.5.
double unitsOf(qint64 minor, const MoneySettings& money)
{
    return double(minor) / std::pow(10.0, money.decimals);
}

void writeRow(XlsxWriter& out, int row, const QList<QVariant>& values)
{
    for (int column = 0; column < values.size(); ++column) {
        const QVariant& value = values[column];
        // Only a QVariant holding a double becomes a numeric cell. Barcodes arrive as QString and
        // are written as text, which keeps their leading zeros; an int passed here would be
        // written as text too.
        if (value.typeId() == QMetaType::Double) {
            out.writeNumber(row, column, value.toDouble());
        } else {
            out.writeText(row, column, value.toString());
        }
    }
}

// Arabic-Indic and extended Arabic-Indic digits and the Arabic separators as ASCII.
QString normaliseDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) {
            c = QChar(u'0' + (u - 0x0660));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            c = QChar(u'0' + (u - 0x06F0));
        } else if (u == 0x066B) {
            c = u'.';
        } else if (u == 0x066C) {
            c = u',';
        }
    }
    return out;
}

// `key` is the last part of the translation key for the field's label.
struct NumberField {
    QString key;
    bool required = false;
};

// An empty optional cell gives no value and no error. An empty required cell, a text that is no
// number and a negative value each give no value and add one error, so callers tell the cases
// apart by `errors`.
std::optional<double> readNumber(
    const QString& text, const NumberField& field, const MoneySettings& money, QStringList& errors)
{
    const QString label = trKey(u"products.excel.field."_s + field.key);
    if (text.isEmpty()) {
        if (field.required) {
            errors << trKey(u"products.excel.required"_s, {{u"field"_s, label}});
        }
        return std::nullopt;
    }
    QString plain = normaliseDigits(text).trimmed();
    if (!money.symbol.isEmpty()) {
        plain.remove(money.symbol);
    }
    // A comma counts as a grouping mark, not as a decimal point: "1,250.50" is read as 1250.5. A
    // percent sign is dropped without dividing, so "5%" is 5.
    plain.remove(u',').remove(u' ').remove(u'%');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        errors << trKey(u"products.excel.notNumber"_s, {{u"field"_s, label}, {u"value"_s, text}});
        return std::nullopt;
    }
    if (value < 0) {
        errors << trKey(u"products.excel.min"_s, {{u"field"_s, label}, {u"min"_s, u"0"_s}});
        return std::nullopt;
    }
    return value;
}

// The range test bounds the year; isValid then refuses days the month does not have, such as 31
// April.
std::optional<QDate> checkedDay(int year, int month, int day)
{
    if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// A month given without a day stands for its last day: year 2026, month 2 gives 28 February 2026.
// The month is tested first because daysInMonth needs a valid date.
std::optional<QDate> lastDayOf(int year, int month)
{
    if (month < 1 || month > 12) {
        return std::nullopt;
    }
    return checkedDay(year, month, QDate(year, month, 1).daysInMonth());
}

// Spreadsheet serials count days from 30 December 1899, with the time of day as the fraction:
// 45292.75 gives 1 January 2024. The lower bound keeps small numbers from being read as days; a
// bare year such as 2024 gives none.
std::optional<QDate> fromSerial(double value)
{
    if (!std::isfinite(value) || value < 20000 || value > 100000) {
        return std::nullopt;
    }
    const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
    return checkedDay(day.year(), day.month(), day.day());
}

// Tries the numeric patterns first, then a serial number, then forms with month names. The first
// pattern that matches decides: if its day does not exist, the result is none and no later form is
// tried.
std::optional<QDate> parseDateText(const QString& raw)
{
    QString text = normaliseDigits(raw).trimmed();
    // Invisible right-to-left and left-to-right marks would keep the anchored patterns from
    // matching.
    text.remove(QChar(0x200F)).remove(QChar(0x200E));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A time after "T" or a space is accepted and dropped, so "2026-03-05T10:00" gives 5 March
    // 2026.
    static const QRegularExpression yearFirst(u"^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})(?:[T ].*)?$"_s);
    static const QRegularExpression dayFirst(u"^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{2}|[0-9]{4})$"_s);
    static const QRegularExpression yearMonth(u"^([0-9]{4})[-/.]([0-9]{1,2})$"_s);
    static const QRegularExpression monthYear(u"^([0-9]{1,2})[-/.]([0-9]{4})$"_s);
    static const QRegularExpression serial(u"^[0-9]+(?:\\.[0-9]+)?$"_s);
    const auto number = [](const QRegularExpressionMatch& m, int group) { return m.captured(group).toInt(); };

    if (const QRegularExpressionMatch m = yearFirst.match(text); m.hasMatch()) {
        return checkedDay(number(m, 1), number(m, 2), number(m, 3));
    }
    if (const QRegularExpressionMatch m = dayFirst.match(text); m.hasMatch()) {
        int day = number(m, 1);
        int month = number(m, 2);
        int year = number(m, 3);
        // Day before month is the rule: "03/04/2026" is 3 April. Only when the second number
        // cannot be a month are they swapped, so "03/25/2026" becomes 25 March. If both exceed 12,
        // checkedDay refuses the date.
        if (month > 12 && day <= 12) {
            std::swap(day, month);
        }
        // The length is tested, not the value: "26" becomes 2026, while four digits stay as
        // written.
        if (m.capturedLength(3) == 2) {
            year += 2000;
        }
        return checkedDay(year, month, day);
    }
    // Must come before the serial test, whose pattern also matches "2026.03" and would take it for
    // a decimal number. The same holds for "12.2026" in the next test.
    if (const QRegularExpressionMatch m = yearMonth.match(text); m.hasMatch()) {
        return lastDayOf(number(m, 1), number(m, 2));
    }
    if (const QRegularExpressionMatch m = monthYear.match(text); m.hasMatch()) {
        return lastDayOf(number(m, 2), number(m, 1));
    }
    if (serial.match(text).hasMatch()) {
        return fromSerial(text.toDouble());
    }
    // QDate::fromString matches month names in English here, whatever the language of the program.
    for (const QString& format :
        {u"d MMM yyyy"_s, u"d MMMM yyyy"_s, u"MMM d, yyyy"_s, u"MMMM d, yyyy"_s, u"d-MMM-yyyy"_s}) {
        const QDate day = QDate::fromString(text, format);
        if (day.isValid()) {
            return checkedDay(day.year(), day.month(), day.day());
        }
    }
    // The text has no day, so the parsed date falls on the first; only its year and month are
    // used. "Mar 2026" gives 31 March 2026.
    for (const QString& format : {u"MMM yyyy"_s, u"MMMM yyyy"_s}) {
        const QDate month = QDate::fromString(text, format);
        if (month.isValid()) {
            return lastDayOf(month.year(), month.month());
        }
    }
    return std::nullopt;
}

std::optional<QString> noneWhenEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Reads each field even after an error, so that one pass reports all problems of a row. A field
// that failed stays unset, and the row is returned with its errors.
ProductImportRow readRow(const XlsxRow& row, const HeaderMap& header, const MoneySettings& money)
{
    // Null means the sheet has no such column or the row has no such cell; textOf turns both into
    // an empty text.
    const auto cellOf = [&](Field field) -> const XlsxCell* {
        const auto column = header.constFind(field);
        return column == header.constEnd() ? nullptr : row.cell(*column);
    };
    const auto textOf = [&](Field field) {
        const XlsxCell* cell = cellOf(field);
        return cell ? ProductExcelCodec::cellText(*cell) : QString();
    };

    ProductImportRow out;
    out.rowNumber = row.number;
    out.name = noneWhenEmpty(textOf(Field::name));
    if (!out.name) {
        out.errors << trKey(u"products.excel.nameRequired"_s);
    }
    out.variantName = noneWhenEmpty(textOf(Field::variant));
    out.barcode = noneWhenEmpty(textOf(Field::barcode));
    out.categoryName = noneWhenEmpty(textOf(Field::category));
    out.unit = noneWhenEmpty(textOf(Field::unit));
    out.description = noneWhenEmpty(textOf(Field::description));
    out.salePrice = readNumber(textOf(Field::salePrice), {u"salePrice"_s, true}, money, out.errors);
    out.costPrice = readNumber(textOf(Field::costPrice), {u"costPrice"_s}, money, out.errors);
    out.stockQty = readNumber(textOf(Field::stockQty), {u"stockQty"_s}, money, out.errors);
    out.lowStockThreshold
        = readNumber(textOf(Field::lowStockThreshold), {u"lowStockThreshold"_s}, money, out.errors);
    // Lets the user of the row tell an empty expiry cell from a sheet that has no expiry column at
    // all.
    out.hasExpiryColumn = header.contains(Field::expiryDate);
    if (const QString expiry = textOf(Field::expiryDate); !expiry.isEmpty()) {
        // The cell itself is passed, because a numeric cell must be read as a serial number. Its
        // pointer is not null here: a text that is not empty can only come from an existing cell.
        out.expiryDate = ProductExcelCodec::parseDate(*cellOf(Field::expiryDate));
        if (!out.expiryDate) {
            out.errors << trKey(u"expiry.excel.invalid"_s, {{u"value"_s, expiry}});
        }
    }
    return out;
}

} // namespace

// Row 0 holds the titles and data starts at row 1. The values in both writeRow calls must keep the
// order of kColumns, since they are placed by position alone.
QByteArray ProductExcelCodec::encode(const QList<Product>& products,
    const QHash<QString, QString>& categoryNames,
    const QHash<QString, QList<ProductVariant>>& variantsByProduct, const MoneySettings& money)
{
    XlsxWriter out(QString::fromLatin1(kSheetName));
    int row = 0;
    for (int column = 0; column < int(std::size(kColumns)); ++column) {
        out.setColumnWidth(column, kColumns[column].width);
    }
    for (int column = 0; column < int(std::size(kColumns)); ++column) {
        out.writeText(row, column, QString::fromUtf16(kColumns[column].title), true);
    }
    for (const Product& product : products) {
        // A category id missing from the map leaves the cell empty.
        const QString category = product.categoryId ? categoryNames.value(*product.categoryId) : QString();
        const QString expiry = product.expiryDate ? product.expiryDate->toString(u"yyyy-MM-dd"_s) : QString();
        const QString description = product.description.value_or(QString());
        const QList<ProductVariant> given
            = product.hasVariants ? variantsByProduct.value(product.id) : QList<ProductVariant>{};
        // Holds pointers into `given`, which must stay unchanged until the rows are written.
        QList<const ProductVariant*> variants;
        for (const ProductVariant& variant : given) {
            if (variant.isActive) {
                variants << &variant;
            }
        }
        // A product marked as having variants but with no active one given still gets a row, with
        // its own barcode, prices and stock, rather than vanishing from the sheet.
        if (variants.isEmpty()) {
            writeRow(out, ++row,
                {product.name, QString(), product.barcode.value_or(QString()), category,
                    unitsOf(product.costPrice, money), unitsOf(product.salePrice, money), product.stockQty,
                    product.unit, product.lowStockThreshold, expiry, description});
            continue;
        }
        for (const ProductVariant* variant : std::as_const(variants)) {
            writeRow(out, ++row,
                {product.name, variant->name, variant->barcode.value_or(QString()), category,
                    unitsOf(variant->costPrice, money), unitsOf(variant->salePrice, money), variant->stockQty,
                    product.unit, product.lowStockThreshold, expiry, description});
        }
    }
    std::optional<QByteArray> bytes = out.finish();
    if (!bytes) {
        throw std::runtime_error("Failed to encode Products workbook");
    }
    return *bytes;
}

// Unreadable bytes and a sheet without a header both give an empty list, so callers cannot tell
// them apart by the result.
QList<ProductImportRow> ProductExcelCodec::decode(const QByteArray& bytes, const MoneySettings& money)
{
    const std::optional<XlsxSheet> sheet = XlsxReader().readFirstSheet(bytes);
    if (!sheet) {
        return {};
    }
    QList<ProductImportRow> rows;
    std::optional<HeaderMap> header;
    for (const XlsxRow& row : sheet->rows) {
        if (!header) {
            HeaderMap candidate = headerOf(row);
            // The name plus one more known title make a header; a lone "Name" does not. Rows above
            // it are skipped, and once it is found no later row is considered as a header.
            if (candidate.contains(Field::name) && candidate.size() >= 2) {
                header = std::move(candidate);
            }
            continue;
        }
        // A row with no cells counts as blank too, since all_of is true for an empty range.
        const bool blank = std::all_of(row.cells.begin(), row.cells.end(),
            [](const XlsxCell& cell) { return cellText(cell).isEmpty(); });
        if (!blank) {
            rows << readRow(row, *header, money);
        }
    }
    return rows;
}

// Date cells still pass the year range, and an invalid date fails it too. Kinds other than date
// and number are read through their text.
std::optional<QDate> ProductExcelCodec::parseDate(const XlsxCell& cell)
{
    switch (cell.kind) {
    case XlsxCellKind::date:
    case XlsxCellKind::dateTime: {
        const QDate day = cell.dateTime.date();
        return checkedDay(day.year(), day.month(), day.day());
    }
    case XlsxCellKind::number:
        return fromSerial(cell.number);
    default:
        return parseDateText(cellText(cell));
    }
}

QString ProductExcelCodec::cellText(const XlsxCell& cell)
{
    switch (cell.kind) {
    case XlsxCellKind::empty:
        return {};
    case XlsxCellKind::boolean:
        return cell.number != 0 ? u"true"_s : u"false"_s;
    case XlsxCellKind::date:
        return cell.dateTime.date().toString(u"yyyy-MM-dd"_s);
    case XlsxCellKind::dateTime:
        return cell.dateTime.toString(Qt::ISODate);
    case XlsxCellKind::number:
        // Whole numbers are printed in full, so a 13-digit barcode stored as a number does not
        // turn into an exponent form. Below 1e15 the value fits qint64 and a double holds it
        // exactly.
        if (std::floor(cell.number) == cell.number && std::abs(cell.number) < 1e15) {
            return QString::number(qint64(cell.number));
        }
        // The shortest form that reads back as the same double: 12.5 stays "12.5", without
        // trailing binary noise.
        return QString::number(cell.number, 'g', QLocale::FloatingPointShortest).trimmed();
    case XlsxCellKind::text:
    case XlsxCellKind::formula:
    case XlsxCellKind::error:
        return cell.text.trimmed();
    }
    return {};
}

} // namespace zavod
