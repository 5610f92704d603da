/*
 * Reads the first sheet of an xlsx workbook held in memory into rows of typed cells.
 * `readFirstSheet` follows the package's relationships from the root to the workbook and on to the
 * shared strings, styles and sheet; strings and styles are loaded before the rows because cells
 * refer to them by index. Each part is pulled through a `PartStream`, a forward-only token source
 * with a byte limit. The archive has one current file, so one stream must end before the next is
 * opened. Damage in the workbook, strings, styles or sheet gives no result at all, not a partial
 * sheet.
 */
#include "core/xlsx_reader.h"

#include "core/xlsx_text.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunkSize = qint64(64) * 1024;
// The grid of the xlsx format, whose last column is XFD. A row numbered past the last one is
// skipped with its cells and does not fail the sheet.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// Cells kept of one sheet: ten times a 100,000-product export. Tiny cells cost far more held
// than written, so the byte limit alone would let a sheet take gigabytes.
constexpr qint64 kMaxCells = 11'000'000;

// What a style makes of a stored number. A date is usually written as a plain day count, so for a
// numeric cell the style alone tells 45000 from 15 March 2023.
enum class NumberFormat { number, date, dateTime };

// One part of the archive as a stream of XML tokens, inflated a chunk at a time.
class PartStream {
public:
    PartStream(QuaZip& zip, const QString& path, qint64 limit)
        : m_file(&zip)
        , m_limit(limit)
    {
        // Part names are compared without regard to case, as the package format does. If the part
        // is missing the stream stays closed and `next` returns Invalid; `isOpen` tells this from
        // damage.
        m_open = zip.setCurrentFile(path, QuaZip::csInsensitive) && m_file.open(QIODevice::ReadOnly);
    }
    ~PartStream()
    {
        if (m_file.isOpen()) {
            m_file.close();
        }
    }
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    bool isOpen() const { return m_open; }
    // False once the document is broken, truncated or over the limit.
    bool ok() const { return m_open && !m_failed; }

    // The next token; EndDocument at the end, Invalid on any failure.
    QXmlStreamReader::TokenType next()
    {
        while (ok()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid) {
                return token;
            }
            // The parser starts with no data and reports a premature end each time it runs dry, an
            // error that more data cures; the loop then feeds a chunk and tries again. Any other
            // error, or a refused feed, sets `m_failed`, which is not cleared, so later calls
            // return Invalid too.
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed()) {
                m_failed = true;
            }
        }
        return QXmlStreamReader::Invalid;
    }

    // Reads tokens until the start of an element with that local name; false at the end.
    bool toStart(QStringView name)
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement && m_xml.name() == name) {
                return true;
            }
            if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid) {
                return false;
            }
        }
    }

    // The characters inside the current element, up to its end.
    QString elementText()
    {
        // Call this right after a StartElement. It also consumes the matching EndElement, so the
        // caller must not wait for that end or count it. Text of nested elements is joined in.
        QString text;
        int depth = 1;
        while (depth > 0) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                text += m_xml.text();
                break;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                // A broken stream yields the text gathered so far; the caller learns of the
                // failure from `ok` or from its next token.
                return text;
            default:
                break;
            }
        }
        return text;
    }

    // The text of a string item (`si` or `is`): its `t` elements, phonetic runs left out, with
    // the workbook's character escapes read.
    QString stringItemText()
    {
        QString text;
        int depth = 1;
        // Depth of the phonetic run being skipped, or 0 outside one. With the item at depth 1, an
        // `rPh` opens at 2 and sets this to 2; the `t` inside it goes to 3 and back unread, and
        // the end tag met at depth 2 clears it.
        int skipDepth = 0;
        while (depth > 0) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (skipDepth == 0 && m_xml.name() == u"rPh") {
                    skipDepth = depth;
                } else if (skipDepth == 0 && m_xml.name() == u"t") {
                    text += elementText();
                    // `elementText` has already consumed the end tag of `t`, so the level added
                    // for it is taken back here.
                    --depth;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (depth == skipDepth) {
                    skipDepth = 0;
                }
                --depth;
                break;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                return unescapeXlsxText(text);
            default:
                break;
            }
        }
        return unescapeXlsxText(text);
    }

    QXmlStreamReader& xml() { return m_xml; }

private:
    bool feed()
    {
        const QByteArray chunk = m_file.read(kChunkSize);
        if (chunk.isEmpty()) {
            return false;
        }
        m_read += chunk.size();
        // Counts inflated bytes, not the compressed size, so a small archive that expands
        // enormously is stopped at most one chunk past the limit. That chunk is not given to the
        // parser.
        if (m_read > m_limit) {
            return false;
        }
        m_xml.addData(chunk);
        return true;
    }

    QuaZipFile m_file;
    QXmlStreamReader m_xml;
    qint64 m_limit;
    qint64 m_read = 0;
    bool m_open = false;
    bool m_failed = false;
};

QString attribute(const QXmlStreamReader& xml, QLatin1StringView name)
{
    // A missing attribute reads as an empty string, which `toInt` turns into 0 with its flag
    // false.
    return xml.attributes().value(name).toString();
}

// The relationship id of an element: an attribute "id" in a namespace (r:id).
QString relationshipId(const QXmlStreamReader& xml)
{
    // The namespace is not compared with a fixed URI, because the transitional and strict forms of
    // the format use different ones.
    for (const QXmlStreamAttribute& attr : xml.attributes()) {
        if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) {
            return attr.value().toString();
        }
    }
    return {};
}

struct Relationship {
    QString type;
    QString target;
};

// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString relationshipsPathOf(const QString& part)
{
    // Without a slash `lastIndexOf` gives -1, so the folder is empty and "a.xml" becomes
    // "_rels/a.xml.rels".
    const int slash = int(part.lastIndexOf(u'/'));
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

// A target relative to the part's folder, or absolute from the archive root.
QString resolveTarget(const QString& part, const QString& target)
{
    // Archive names have no leading slash, so "/xl/styles.xml" becomes "xl/styles.xml". Otherwise,
    // from "xl/workbook.xml", the target "../docs/a.xml" resolves to "docs/a.xml".
    if (target.startsWith(u'/')) {
        return QDir::cleanPath(target.mid(1));
    }
    const int slash = int(part.lastIndexOf(u'/'));
    return QDir::cleanPath(part.left(slash + 1) + target);
}

std::optional<QHash<QString, Relationship>> readRelationships(QuaZip& zip, const QString& part, qint64 limit)
{
    PartStream stream(zip, relationshipsPathOf(part), limit);
    if (!stream.isOpen()) {
        return std::nullopt;
    }
    QHash<QString, Relationship> found;
    while (stream.toStart(u"Relationship")) {
        const QXmlStreamReader& xml = stream.xml();
        // An external target is an address outside the archive, not a part that could be opened.
        if (attribute(xml, "TargetMode"_L1) == u"External") {
            continue;
        }
        found.insert(attribute(xml, "Id"_L1),
            Relationship{attribute(xml, "Type"_L1), resolveTarget(part, attribute(xml, "Target"_L1))});
    }
    // `toStart` returns false both at the end and on a failure; `ok` tells the two apart.
    if (!stream.ok()) {
        return std::nullopt;
    }
    return found;
}

std::optional<QString> targetOfType(const QHash<QString, Relationship>& relationships, QStringView typeEnd)
{
    for (const Relationship& relationship : relationships) {
        // The type is a URI whose beginning differs between the transitional and strict forms, so
        // its end is compared. If several match, QHash's order decides which is returned.
        if (relationship.type.endsWith(typeEnd)) {
            return relationship.target;
        }
    }
    return std::nullopt;
}

struct WorkbookInfo {
    QString sheetName;
    QString sheetRelationship;
    bool date1904 = false;
};

std::optional<WorkbookInfo> readWorkbook(QuaZip& zip, const QString& part, qint64 limit)
{
    PartStream stream(zip, part, limit);
    WorkbookInfo info;
    bool found = false;
    // Stops at the first `sheet`. The format places `workbookPr` before the sheet list, so
    // `date1904` is known by then. A missing part needs no separate check, since `next` returns
    // Invalid at once.
    while (!found) {
        const QXmlStreamReader::TokenType token = stream.next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            return std::nullopt;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamReader& xml = stream.xml();
        if (xml.name() == u"workbookPr") {
            const QString flag = attribute(xml, "date1904"_L1);
            info.date1904 = flag == u"1" || flag.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (xml.name() == u"sheet") {
            info.sheetName = attribute(xml, "name"_L1);
            info.sheetRelationship = relationshipId(xml);
            found = true;
        }
    }
    return info;
}

std::optional<std::vector<QString>> readSharedStrings(QuaZip& zip, const QString& part, qint64 limit)
{
    PartStream stream(zip, part, limit);
    std::vector<QString> strings;
    if (!stream.isOpen()) {
        // A missing part counts as an empty table, while a damaged one gives nothing and fails the
        // workbook.
        return strings;
    }
    while (stream.toStart(u"si")) {
        // Empty items are stored as well, because cells address strings by their position.
        strings.push_back(stream.stringItemText());
    }
    if (!stream.ok()) {
        return std::nullopt;
    }
    return strings;
}

NumberFormat builtInFormat(int id)
{
    // These ids are predefined by the format and need no `numFmt` entry. Formats showing just a
    // time, such as id 20, stay plain numbers.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36)
        || (id >= 50 && id <= 58)) {
        return NumberFormat::date;
    }
    if (id == 22) {
        return NumberFormat::dateTime;
    }
    return NumberFormat::number;
}

// A format code that shows a day, month or year is a date; one that also shows hours or
// seconds a date-time. Quoted text, bracketed parts and escaped characters show nothing.
NumberFormat classifyFormatCode(const QString& code)
{
    // Collects the characters that can show something: `[$-409]d\-mmm yy;@` leaves "dmmm yy",
    // which is a date.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash is literal, after "_" it only sets a width, and
            // after "*" it is a filler, so it is skipped.
            ++i;
        } else if (c == u';') {
            // Later sections format negative numbers, zero and text; the first one decides.
            break;
        } else {
            plain += c.toLower();
        }
    }
    const bool day = plain.contains(u'y') || plain.contains(u'd');
    const bool time = plain.contains(u'h') || plain.contains(u's');
    // "m" may mean month or minute: alone it counts as a month, beside hours or seconds as
    // minutes. So "mmm" is a date, "mm:ss" a number and "d h:mm" a date-time.
    if (day || (plain.contains(u'm') && !time)) {
        return time ? NumberFormat::dateTime : NumberFormat::date;
    }
    return NumberFormat::number;
}

// The number format of each cell style, by style index.
std::optional<std::vector<NumberFormat>> readStyles(QuaZip& zip, const QString& part, qint64 limit)
{
    PartStream stream(zip, part, limit);
    std::vector<NumberFormat> styles;
    if (!stream.isOpen()) {
        return styles;
    }
    QHash<int, NumberFormat> custom;
    bool inCellXfs = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = stream.next();
        if (token == QXmlStreamReader::Invalid) {
            return std::nullopt;
        }
        if (token == QXmlStreamReader::EndDocument) {
            break;
        }
        const QXmlStreamReader& xml = stream.xml();
        // `xf` elements also occur under `cellStyleXfs`, which a cell's style index does not refer
        // to; counting those would shift the indexes.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"numFmt") {
            custom.insert(
                attribute(xml, "numFmtId"_L1).toInt(), classifyFormatCode(attribute(xml, "formatCode"_L1)));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            const int id = attribute(xml, "numFmtId"_L1).toInt();
            // One entry is added for each `xf`, so the position equals the style index. The format
            // lists `numFmts` before `cellXfs`, so the custom codes are known here, and they win
            // over the built-in ids.
            styles.push_back(custom.contains(id) ? custom.value(id) : builtInFormat(id));
        }
    }
    return styles;
}

// "BC12" → column 54 (0-based) and row 12; nothing for a malformed reference.
std::optional<std::pair<int, int>> parseReference(QStringView reference)
{
    qsizetype i = 0;
    qint64 column = 0;
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        // Base 26 with A as 1: B is 2 and C is 3, so "BC" is 2 * 26 + 3 = 55, returned as 54.
        // Checking the bound at each letter also keeps a long run of letters from overflowing.
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (column > kMaxColumns) {
            return std::nullopt;
        }
        ++i;
    }
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    if (column == 0 || !ok) {
        return std::nullopt;
    }
    return std::pair{int(column - 1), row};
}

QDateTime fromSerial(double serial, bool date1904)
{
    // The 1900 system counts a 29 February 1900 that never existed; starting at 30 December 1899
    // makes serials from 61, 1 March 1900, come out right.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // `floor` keeps the fraction non-negative for serials below zero too: -0.25 is day -1 plus
    // 0.75.
    const double days = std::floor(serial);
    // 45000.75 leaves 0.75, or 64,800,000 ms, which is 18:00. A fraction that rounds up to a full
    // day carries over to the next date through `addMSecs`.
    const qint64 msecs = std::llround((serial - days) * 86400000.0);
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

// Holds references, so both vectors must outlive it; `readFirstSheet` keeps them as locals until
// the rows are read.
struct SheetContext {
    const std::vector<QString>& strings;
    const std::vector<NumberFormat>& styles;
    bool date1904 = false;
};

// A plausible spreadsheet day: about year 0 to 9999 either way of the base.
bool isDaySerial(double value)
{
    // Infinity and NaN must be refused as well, since `fromSerial` casts the value to qint64.
    return std::isfinite(value) && std::abs(value) < 3.0e6;
}

XlsxCell readCell(PartStream& stream, const SheetContext& context, int column)
{
    const QXmlStreamReader& xml = stream.xml();
    // Attributes have to be read before the first `next`, which replaces the current token.
    const QString type = attribute(xml, "t"_L1);
    bool styleOk = false;
    const int style = attribute(xml, "s"_L1).toInt(&styleOk);
    QString value;
    QString formula;
    QString inlineText;
    int depth = 1;
    // `v`, `f` and `is` are consumed together with their end tags, so they leave `depth` alone. On
    // a failure the cell may be incomplete, but `readRows` then gets Invalid and drops the sheet.
    while (depth > 0 && stream.ok()) {
        const QXmlStreamReader::TokenType token = stream.next();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"v") {
                value = stream.elementText();
            } else if (xml.name() == u"f") {
                formula = stream.elementText();
            } else if (xml.name() == u"is") {
                inlineText = stream.stringItemText();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }

    XlsxCell cell;
    cell.column = column;
    // A formula wins over the cell's type, and its cached result is not kept. An empty `f`, as
    // cells that share another cell's formula have, falls through to the cached value.
    if (!formula.isEmpty()) {
        cell.kind = XlsxCellKind::formula;
        cell.text = formula;
    } else if (type == u"s") {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        cell.kind = XlsxCellKind::text;
        // A bad index still gives a text cell, with its text left unset.
        if (ok && index >= 0 && index < qint64(context.strings.size())) {
            cell.text = context.strings[size_t(index)];
        }
    } else if (type == u"inlineStr") {
        cell.kind = XlsxCellKind::text;
        cell.text = inlineText;
    } else if (type == u"str") {
        cell.kind = XlsxCellKind::text;
        cell.text = unescapeXlsxText(value);
    } else if (type == u"b") {
        cell.kind = XlsxCellKind::boolean;
        cell.number = value.trimmed() == u"1" || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
    } else if (type == u"e") {
        cell.kind = XlsxCellKind::error;
        cell.text = value;
    } else if (type == u"d") {
        cell.dateTime = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
        if (!cell.dateTime.isValid()) {
            cell.dateTime = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
        }
        if (cell.dateTime.isValid()) {
            // A time of exactly midnight cannot be told from a bare date, so "2024-01-05T00:00:00"
            // becomes a date.
            cell.kind = cell.dateTime.time() == QTime(0, 0) ? XlsxCellKind::date : XlsxCellKind::dateTime;
        } else {
            cell.kind = XlsxCellKind::text;
            cell.text = value;
        }
    } else if (!value.trimmed().isEmpty()) {
        bool ok = false;
        cell.number = value.trimmed().toDouble(&ok);
        if (!ok) {
            cell.kind = XlsxCellKind::text;
            cell.text = value;
            return cell;
        }
        cell.kind = XlsxCellKind::number;
        // A missing or out-of-range style index means a plain number.
        const NumberFormat format = styleOk && style >= 0 && size_t(style) < context.styles.size()
            ? context.styles[size_t(style)]
            : NumberFormat::number;
        // `number` keeps the serial even when the cell becomes a date; a serial out of range stays
        // a number.
        if (format != NumberFormat::number && isDaySerial(cell.number)) {
            cell.dateTime = fromSerial(cell.number, context.date1904);
            cell.kind = format == NumberFormat::date ? XlsxCellKind::date : XlsxCellKind::dateTime;
        }
    }
    return cell;
}

std::optional<std::vector<XlsxRow>> readRows(
    QuaZip& zip, const QString& part, const SheetContext& context, qint64 limit)
{
    PartStream stream(zip, part, limit);
    if (!stream.isOpen()) {
        return std::nullopt;
    }
    std::vector<XlsxRow> rows;
    int lastRow = 0;
    int lastColumn = -1;
    qint64 cellCount = 0;
    // Points into `rows`, whose growth may move the elements, so it is set again after each push.
    // Null makes the cells of a skipped row be ignored.
    XlsxRow* current = nullptr;
    for (;;) {
        const QXmlStreamReader::TokenType token = stream.next();
        if (token == QXmlStreamReader::Invalid) {
            return std::nullopt;
        }
        if (token == QXmlStreamReader::EndDocument) {
            break;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamReader& xml = stream.xml();
        if (xml.name() == u"row") {
            bool ok = false;
            const int number = attribute(xml, "r"_L1).toInt(&ok);
            // The row number is optional; a row without a usable one follows the previous row.
            lastRow = ok && number > 0 ? number : lastRow + 1;
            lastColumn = -1;
            if (lastRow > kMaxRows) {
                current = nullptr;
                continue;
            }
            rows.push_back(XlsxRow{lastRow, {}});
            current = &rows.back();
        } else if (xml.name() == u"c" && current) {
            // A cell without a usable reference sits right of the previous one: after column 2 it
            // gets 3.
            int column = lastColumn + 1;
            if (const std::optional<std::pair<int, int>> reference = parseReference(attribute(xml, "r"_L1))) {
                column = reference->first;
            }
            // Updated for empty cells too, so that the cells after them keep their place.
            lastColumn = column;
            XlsxCell cell = readCell(stream, context, column);
            if (column < kMaxColumns && cell.kind != XlsxCellKind::empty) {
                if (++cellCount > kMaxCells) {
                    // Too many cells fail the whole sheet, so a caller does not take a cut-off
                    // table for a complete one.
                    return std::nullopt;
                }
                current->cells.push_back(std::move(cell));
            }
        }
    }
    for (XlsxRow& row : rows) {
        // `XlsxRow::cell` searches by halves and needs this order. Being stable, the sort leaves
        // cells of the same column in file order.
        std::stable_sort(row.cells.begin(), row.cells.end(),
            [](const XlsxCell& a, const XlsxCell& b) { return a.column < b.column; });
    }
    std::erase_if(rows, [](const XlsxRow& row) { return row.cells.empty(); });
    std::stable_sort(
        rows.begin(), rows.end(), [](const XlsxRow& a, const XlsxRow& b) { return a.number < b.number; });
    return rows;
}

} // namespace

const XlsxCell* XlsxRow::cell(int column) const
{
    // Needs `cells` sorted by column, as `readRows` leaves them. For a repeated column this finds
    // the first; the pointer is valid until `cells` changes.
    const auto found = std::lower_bound(cells.begin(), cells.end(), column,
        [](const XlsxCell& cell, int wanted) { return cell.column < wanted; });
    return found != cells.end() && found->column == column ? &*found : nullptr;
}

// The limit applies to the inflated size of each part separately, not to their sum.
XlsxReader::XlsxReader(qint64 partLimit)
    : m_partLimit(partLimit)
{
}

std::optional<XlsxSheet> XlsxReader::readFirstSheet(const QByteArray& bytes) const
{
    // QBuffer needs a non-const array; the copy shares its data with `bytes`. Declared first, it
    // outlives the buffer and the archive that use it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        return std::nullopt;
    }

    // The customary path, used when the root relationships cannot be read or name no workbook.
    QString workbookPart = u"xl/workbook.xml"_s;
    if (const auto root = readRelationships(zip, u""_s, m_partLimit)) {
        if (const std::optional<QString> target = targetOfType(*root, u"/officeDocument")) {
            workbookPart = *target;
        }
    }
    const std::optional<WorkbookInfo> workbook = readWorkbook(zip, workbookPart, m_partLimit);
    const auto relationships = readRelationships(zip, workbookPart, m_partLimit);
    if (!workbook || !relationships || !relationships->contains(workbook->sheetRelationship)) {
        return std::nullopt;
    }

    // Starts as an empty list, not as nothing: a workbook without shared strings is valid, while
    // nothing stands for a damaged part. The styles work the same way.
    std::optional<std::vector<QString>> strings = std::vector<QString>{};
    if (const std::optional<QString> part = targetOfType(*relationships, u"/sharedStrings")) {
        strings = readSharedStrings(zip, *part, m_partLimit);
    }
    std::optional<std::vector<NumberFormat>> styles = std::vector<NumberFormat>{};
    if (const std::optional<QString> part = targetOfType(*relationships, u"/styles")) {
        styles = readStyles(zip, *part, m_partLimit);
    }
    if (!strings || !styles) {
        return std::nullopt;
    }

    const SheetContext context{*strings, *styles, workbook->date1904};
    std::optional<std::vector<XlsxRow>> rows
        = readRows(zip, relationships->value(workbook->sheetRelationship).target, context, m_partLimit);
    if (!rows) {
        return std::nullopt;
    }
    return XlsxSheet{workbook->sheetName, std::move(*rows)};
}

} // namespace zavod
