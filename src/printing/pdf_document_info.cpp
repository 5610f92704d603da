/*
 * Applies the author, page size and font tags by appending an incremental update to a finished
 * PDF. The last trailer gives the catalog, the information object and the cross-reference table;
 * the table gives the offsets by which objects without a stream are read and edited as text.
 * Edited copies go after the original bytes, followed by a table that lists only them and a
 * trailer whose /Prev leads back to the old table. The searches rely on the exact layout of the
 * text, such as "/Type /Page" at the end of its line, so they must change together with the
 * writer's output.
 */
#include "printing/pdf_document_info.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <map>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A PDF text string: UTF-16BE with its byte order mark, in hexadecimal, so that any name needs no
// escaping.
QByteArray pdfTextString(const QString& text)
{
    QByteArray utf16("\xFE\xFF", 2);
    // Each UTF-16 unit gives its high byte first: "A" (U+0041) comes out as FEFF0041 between the
    // angle brackets. A character beyond U+FFFF is already two units here, the surrogate pair that
    // UTF-16BE needs.
    for (const QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

[[noreturn]] void unreadable(const char* what)
{
    throw std::runtime_error(std::string("the PDF has no readable ") + what);
}

int captureInt(const QString& text, const QString& pattern, const char* what)
{
    // The first match counts, and group 1 of `pattern` must be the digits.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch()) {
        unreadable(what);
    }
    return match.captured(1).toInt();
}

// The offsets of the objects in use, by number, from the cross-reference table at `at`.
std::map<int, qsizetype> objectOffsets(const QByteArray& pdf, qsizetype at)
{
    if (!pdf.mid(at, 4).startsWith("xref")) {
        unreadable("cross-reference table");
    }
    std::map<int, qsizetype> offsets;
    // Without a line feed after `at`, indexOf gives -1 and `line` becomes 0, which the loop
    // condition takes as the end.
    qsizetype line = pdf.indexOf('\n', at) + 1;
    while (line > 0 && line < pdf.size() && !pdf.mid(line, 7).startsWith("trailer")) {
        const qsizetype end = pdf.indexOf('\n', line);
        // A section starts with its first object number and its count: "0 12" announces twelve
        // entries, for objects 0 to 11.
        const QList<QByteArray> head = pdf.mid(line, end - line).trimmed().split(' ');
        if (head.size() != 2) {
            unreadable("cross-reference section");
        }
        const int first = head[0].toInt();
        const int count = head[1].toInt();
        qsizetype entry = end + 1;
        // Entries have a fixed length of 20 bytes, so they are stepped through without looking for
        // line ends. The ten-digit offset comes first and the type letter stands at index 17: 10
        // digits, a space, 5 digits, a space. Only 'n' rows are objects in use.
        for (int i = 0; i < count; ++i, entry += 20) {
            const QByteArray row = pdf.mid(entry, 20);
            if (row.size() == 20 && row[17] == 'n') {
                offsets[first + i] = row.left(10).toLongLong();
            }
        }
        // What follows the last entry is the head of another section or the trailer, which ends
        // the loop.
        line = entry;
    }
    return offsets;
}

// The text of object `number` at `offset` from "N 0 obj" to "endobj" included, or nothing for an
// object with a stream (never changed here).
QByteArray plainObject(const QByteArray& pdf, qsizetype offset)
{
    const qsizetype end = pdf.indexOf("endobj", offset);
    const qsizetype stream = pdf.indexOf("stream", offset);
    if (end < 0 || (stream >= 0 && stream < end)) {
        return {};
    }
    // The 6 is the length of "endobj".
    return pdf.mid(offset, end + 6 - offset);
}

// Six capital letters from the font descriptor's own tag, the form readers know subsets by.
const QRegularExpression kTaggedName(u"/FontName /([A-Z]{6})\\+([^\\s/<>\\[\\]()]+)"_s);
// Group 1 is the name alone, so that its position can be used to replace it in place.
const QRegularExpression kBaseFont(u"/BaseFont /([^\\s/<>\\[\\]()]+)"_s);
const QRegularExpression kMediaBox(u"/MediaBox \\[[^\\]]*\\]"_s);

} // namespace

QByteArray finishPdfDocument(const QByteArray& pdf, const PdfDocumentInfo& info)
{
    // Each update appends its own trailer, so the last one is in force. The text taken from here
    // to the end also holds the "startxref" offset read below.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (trailerAt < 0) {
        unreadable("trailer");
    }
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt));
    const int size = captureInt(trailer, u"/Size\\s+(\\d+)"_s, "trailer size");
    const int root = captureInt(trailer, u"/Root\\s+(\\d+)\\s+0\\s+R"_s, "catalog");
    const int infoNumber = captureInt(trailer, u"/Info\\s+(\\d+)\\s+0\\s+R"_s, "document information");
    const int previousXref = captureInt(trailer, u"startxref\\s+(\\d+)"_s, "cross-reference offset");
    const std::map<int, qsizetype> offsets = objectOffsets(pdf, previousXref);

    std::map<int, QString> objects;
    QHash<QString, QString> tagged;
    // All tags are collected before anything is edited, because a font object may have a lower
    // number than the descriptor that holds its tag.
    for (const auto& [number, offset] : offsets) {
        const QByteArray text = plainObject(pdf, offset);
        if (text.isEmpty()) {
            continue;
        }
        // Latin-1 turns each byte into one character and back, so bytes that are not edited return
        // unchanged from `toLatin1` below.
        objects[number] = QString::fromLatin1(text);
        const QRegularExpressionMatch name = kTaggedName.match(objects[number]);
        if (name.hasMatch()) {
            tagged.insert(name.captured(2), name.captured(1) + u'+' + name.captured(2));
        }
    }

    std::map<int, QByteArray> changed;
    for (auto& [number, text] : objects) {
        QString edited = text;
        if (number == infoNumber) {
            // The last ">>" closes the object's outermost dictionary, so the entry lands inside it
            // and not in a nested one.
            const qsizetype close = edited.lastIndexOf(u">>"_s);
            if (close < 0) {
                unreadable("document information");
            }
            edited.insert(close, u"/Author "_s + QString::fromLatin1(pdfTextString(info.author)) + u'\n');
        } else if (edited.contains(u"/Type /Page\n"_s) && !info.pageSizePoints.isEmpty()) {
            // The line feed in the test above keeps out the "/Type /Pages" nodes of the page tree.
            // Six decimals keep the exact size: a width of 80 mm is written as 226.771654 points.
            edited.replace(kMediaBox,
                u"/MediaBox [0 0 %1 %2]"_s.arg(info.pageSizePoints.width(), 0, 'f', 6)
                    .arg(info.pageSizePoints.height(), 0, 'f', 6));
        } else if (edited.contains(u"/Type /Font\n"_s)) {
            // With the tag ABCDEF in the descriptor, "NotoSans" becomes "ABCDEF+NotoSans". A name
            // that already carries its tag is captured together with it, is not found among the
            // bare names and stays as it is.
            const QRegularExpressionMatch base = kBaseFont.match(edited);
            if (base.hasMatch() && tagged.contains(base.captured(1))) {
                edited.replace(base.capturedStart(1), base.capturedLength(1), tagged.value(base.captured(1)));
            }
        }
        if (edited != text) {
            changed[number] = edited.toLatin1();
        }
    }

    QByteArray out = pdf;
    if (!out.endsWith('\n')) {
        out.append('\n');
    }
    std::map<int, qsizetype> written;
    for (const auto& [number, text] : changed) {
        // The size before appending is the byte offset at which the object will start, which is
        // what its table entry must hold.
        written[number] = out.size();
        out += text + '\n';
    }
    // Taken before "xref" is appended, since "startxref" must point at that word.
    const qsizetype xrefAt = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n";
    // Each object gets a section of its own, as the changed numbers need not be consecutive. An
    // object 7 at offset 5321 gives "7 1" and then "0000005321 00000 n ", which with its line feed
    // is exactly 20 bytes.
    for (const auto& [number, offset] : written) {
        out += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0')
            + " 00000 n \n";
    }
    // /Size stays the old one because the update only replaces objects under their existing
    // numbers and adds none.
    out += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n/Root " + QByteArray::number(root)
        + " 0 R\n/Info " + QByteArray::number(infoNumber) + " 0 R\n/Prev " + QByteArray::number(previousXref)
        + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace zavod
