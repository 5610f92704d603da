/*
 * Packs a one-sheet workbook into memory through a chain of streams: the XML writer feeds a zip
 * entry, which compresses into a buffer over a byte array. The first cell, or `finish` when there
 * is none, triggers `start`, which writes the fixed parts and leaves the sheet entry open. Cells
 * then gather in `State` until a higher row index arrives and `flushRow` writes them out. Any
 * failure sets a flag that is never reset, so callers learn of it from `finish` alone.
 */
#include "core/xlsx_writer.h"

#include "core/xlsx_text.h"

#include <QBuffer>
#include <QDebug>
#include <QMap>
#include <QXmlStreamWriter>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cmath>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
const QString kRelationships = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;
const QString kDocumentRelationships
    = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
// A spreadsheet shows a column of n characters about this much wider than n.
constexpr double kWidthPadding = 0.7109375;

// Column letters have no zero digit, so each round takes one off before dividing. Column 25 gives
// Z; column 27 starts with n = 28, yields B, goes on with n = 1 and yields A, hence AB.
QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        name.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return name;
}

// The part names here must match the paths that `start` writes, with a leading slash added.
QByteArray contentTypes()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "</Types>";
}

QByteArray rootRelationships()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"xl/workbook.xml\"/></Relationships>";
}

// Targets are relative to the `xl` folder. The id rId1 is the one `workbook` puts on its sheet
// element, so the two must change together.
QByteArray workbookRelationships()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
           "Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
           "Target=\"styles.xml\"/></Relationships>";
}

// Style 0 is plain, style 1 bold.
QByteArray styles()
{
    // A cell's style number is a position in `cellXfs`, so the order of its entries matters:
    // `flushRow` writes 1 for bold, which picks the second entry and through it font 1. The
    // `count` attributes are typed by hand and have to follow any change to the lists.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

// `number` decides whether `value` or `text` is written. The field order matters too, since
// `writeText` and `writeNumber` fill the struct by position.
struct PendingCell {
    int column = 0;
    bool number = false;
    bool bold = false;
    QString text;
    double value = 0;
};

} // namespace

// The members from `bytes` to `sheet` each point at the one before, so their order is also the
// order of construction, and destruction runs the other way. Moving one of them up would break the
// chain.
struct XlsxWriter::State {
    QString sheetName;
    QMap<int, double> widths;
    // Starts at -1, so that row 0 already counts as a new row.
    int row = -1; // the row being gathered
    std::vector<PendingCell> cells;
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QuaZip zip{&buffer};
    QuaZipFile sheet{&zip};
    QXmlStreamWriter xml;
    bool started = false;
    bool failed = false;

    bool writePart(const QString& path, const QByteArray& content)
    {
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::WriteOnly, QuaZipNewInfo(path))) {
            return false;
        }
        // Closing finishes the entry and can itself fail, so the zip error is read only
        // afterwards. A short write counts as a failure too.
        const bool written = part.write(content) == content.size();
        part.close();
        return written && part.getZipError() == 0;
    }

    QByteArray workbook() const
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument(u"1.0"_s, true);
        w.writeDefaultNamespace(kMain);
        w.writeNamespace(kDocumentRelationships, u"r"_s);
        w.writeStartElement(kMain, u"workbook"_s);
        w.writeStartElement(kMain, u"sheets"_s);
        w.writeStartElement(kMain, u"sheet"_s);
        w.writeAttribute(u"name"_s, sheetName);
        w.writeAttribute(u"sheetId"_s, u"1"_s);
        // Passing the namespace rather than a prefix lets the writer use the `r` bound above,
        // giving `r:id`.
        w.writeAttribute(kDocumentRelationships, u"id"_s, u"rId1"_s);
        w.writeEndDocument();
        return out;
    }

    // Opens the sheet part and writes everything before its first row.
    void start()
    {
        // Set before anything can fail, so a failed start is not tried again by the next cell.
        started = true;
        // The zip takes one open entry at a time, so each fixed part is written and closed before
        // the sheet entry opens and stays open for the rows. The first failure skips the remaining
        // steps.
        if (!zip.open(QuaZip::mdCreate) || !writePart(u"[Content_Types].xml"_s, contentTypes())
            || !writePart(u"_rels/.rels"_s, rootRelationships())
            || !writePart(u"xl/workbook.xml"_s, workbook())
            || !writePart(u"xl/_rels/workbook.xml.rels"_s, workbookRelationships())
            || !writePart(u"xl/styles.xml"_s, styles())
            || !sheet.open(QIODevice::WriteOnly, QuaZipNewInfo(u"xl/worksheets/sheet1.xml"_s))) {
            failed = true;
            return;
        }
        xml.setDevice(&sheet);
        xml.writeStartDocument(u"1.0"_s, true);
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"worksheet"_s);
        // The format wants the column widths ahead of the sheet data, which is why they must be
        // known before the first cell. The map yields them in ascending order, and a width set
        // twice keeps the later value.
        if (!widths.isEmpty()) {
            xml.writeStartElement(kMain, u"cols"_s);
            for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
                xml.writeStartElement(kMain, u"col"_s);
                xml.writeAttribute(u"min"_s, QString::number(it.key() + 1));
                xml.writeAttribute(u"max"_s, QString::number(it.key() + 1));
                // A width of 8 is stored as 8.7109375; the default six digits would round it to
                // 8.71094.
                xml.writeAttribute(u"width"_s, QString::number(it.value() + kWidthPadding, 'g', 12));
                xml.writeAttribute(u"customWidth"_s, u"1"_s);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeStartElement(kMain, u"sheetData"_s);
    }

    void flushRow()
    {
        // Nothing is pending before the first cell, when `add` calls this with `row` still at -1.
        if (row < 0 || cells.empty()) {
            return;
        }
        const QString number = QString::number(row + 1);
        xml.writeStartElement(kMain, u"row"_s);
        xml.writeAttribute(u"r"_s, number);
        // Cells go out in the order they were added.
        for (const PendingCell& cell : cells) {
            xml.writeStartElement(kMain, u"c"_s);
            xml.writeAttribute(u"r"_s, columnName(cell.column) + number);
            if (cell.bold) {
                xml.writeAttribute(u"s"_s, u"1"_s);
            }
            if (cell.number) {
                // The shortest form that reads back as the same double, so 0.1 is stored as 0.1
                // without a tail of digits.
                xml.writeTextElement(
                    kMain, u"v"_s, QString::number(cell.value, 'g', QLocale::FloatingPointShortest));
            } else {
                // The type has to be written before the child element starts, as attributes can
                // only follow their own start tag. Inline strings spare the workbook a shared
                // string table, which would have to be held until the end.
                xml.writeAttribute(u"t"_s, u"inlineStr"_s);
                xml.writeStartElement(kMain, u"is"_s);
                xml.writeStartElement(kMain, u"t"_s);
                // A character XML cannot carry would otherwise fail the whole workbook.
                const QString stored = escapeXlsxText(cell.text);
                // `front` and `back` need a non-empty string, which holds because `writeText`
                // drops empty texts and escaping never shortens one. Without the attribute, a
                // reader may trim the outer spaces.
                if (stored.front().isSpace() || stored.back().isSpace()) {
                    xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
                }
                xml.writeCharacters(stored);
                xml.writeEndElement();
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        cells.clear();
    }

    // False when the cell cannot be written (a failure before, or a row above the current one).
    bool add(int rowIndex, PendingCell cell)
    {
        if (!started) {
            start();
        }
        // Going back to an earlier row is refused because that row has already been written to the
        // stream. An equal index simply adds to the current row.
        if (failed || rowIndex < row || rowIndex < 0 || cell.column < 0) {
            failed = true;
            return false;
        }
        // Skipped rows leave no element: cells in rows 0 and 4 give rows numbered 1 and 5.
        if (rowIndex != row) {
            flushRow();
            row = rowIndex;
        }
        cells.push_back(std::move(cell));
        return true;
    }
};

XlsxWriter::XlsxWriter(const QString& sheetName)
    : m_state(std::make_unique<State>())
{
    m_state->sheetName = sheetName;
}

XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::setColumnWidth(int column, double width)
{
    // The widths are already in the stream once the sheet has started, so a late one fails the
    // workbook instead of being lost silently.
    if (m_state->started) {
        m_state->failed = true;
        return;
    }
    m_state->widths.insert(column, width);
}

void XlsxWriter::writeText(int row, int column, const QString& text, bool bold)
{
    // An empty text never reaches `add`, so it neither starts the sheet nor moves the current row.
    if (!text.isEmpty()) {
        m_state->add(row, PendingCell{column, false, bold, text, 0});
    }
}

void XlsxWriter::writeNumber(int row, int column, double value)
{
    // NaN and infinity have no form as a cell number, so they fail the workbook before reaching
    // the XML.
    if (!std::isfinite(value)) {
        m_state->failed = true;
        return;
    }
    m_state->add(row, PendingCell{column, true, false, QString(), value});
}

std::optional<QByteArray> XlsxWriter::finish()
{
    State& s = *m_state;
    // A workbook without cells still gets all its parts and an empty sheet.
    if (!s.started) {
        s.start();
    }
    if (s.failed) {
        return std::nullopt;
    }
    // The last row is still pending, as rows are otherwise flushed only when a later one begins.
    // Ending the document then closes the open sheet elements, and this must come before the entry
    // is closed.
    s.flushRow();
    s.xml.writeEndDocument();
    s.sheet.close();
    const bool sheetOk = s.sheet.getZipError() == 0 && !s.xml.hasError();
    // Closing the zip writes its central directory, without which the bytes are no readable
    // archive, so they are returned only after this.
    s.zip.close();
    if (!sheetOk || s.zip.getZipError() != 0) {
        qWarning() << "XlsxWriter: the workbook could not be packed";
        return std::nullopt;
    }
    return s.bytes;
}

} // namespace zavod
