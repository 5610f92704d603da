/*
 * Builds a byte stream of ESC/POS commands in m_bytes for text, columns, barcodes, images, paper
 * cuts and the cash drawer. m_style mirrors the alignment, bold and size the printer was last
 * told, and sendStyle writes only what differs from it, so the two must change together. Text and
 * rows set an absolute position before printing, while barcodes and images rely on centred
 * alignment. Methods that check their input do so before adding bytes, so a refused call leaves
 * the stream as it was.
 */
#include "printing/escpos_generator.h"

#include <QImage>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zavod {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kFs = 0x1C;
constexpr char kLf = 0x0A;
// Right-aligned and centred text stays this far from the end of its column, so that two columns
// never print touching.
constexpr int kColumnEndGap = 5;

// sendStyle packs each factor less one into half a byte, so an unchecked value would spill into
// the other factor or wrap.
void checkStyle(const EscPosStyle& style)
{
    if (style.width < 1 || style.width > 8 || style.height < 1 || style.height > 8) {
        throw std::invalid_argument("character size out of range: " + std::to_string(style.width) + "x"
            + std::to_string(style.height));
    }
}

// Low byte first, as the printer expects: 576 is 0x0240 and goes out as 0x40, 0x02.
void appendWord(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

// A column's span on the paper, in dots.
struct ColumnSpan {
    int start = 0;
    int end = 0;
};

// Multiplying before dividing keeps the twelfths exact until the end, so neighbouring columns meet
// at the same dot. With 576 dots, two columns of six twelfths span 0 to 287 and 287 to 575.
ColumnSpan columnSpan(int printableDots, int startTwelfth, int twelfths)
{
    ColumnSpan span;
    span.start = startTwelfth == 0 ? 0 : printableDots * startTwelfth / 12 - 1;
    span.end = printableDots * (startTwelfth + twelfths) / 12 - 1;
    return span;
}

// Whether a pixel prints black: its grey value on white paper below 128. Weighted in thousandths
// with integers, so that a grey of exactly 128 is not lost to rounding.
bool isBlack(QRgb pixel)
{
    // Each channel is first blended over white, with 127 added to round to the nearest value, so a
    // fully transparent pixel counts as white. The weights add up to 1000: a grey of 127 gives
    // 127000 and prints, 128 gives 128000 and does not.
    const int alpha = qAlpha(pixel);
    const auto onWhite = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
    const int grey = 299 * onWhite(qRed(pixel)) + 587 * onWhite(qGreen(pixel)) + 114 * onWhite(qBlue(pixel));
    return grey < 128 * 1000;
}

} // namespace

EscPosGenerator::EscPosGenerator(EscPosCapabilityProfile profile, int paperWidthMm)
    : m_profile(std::move(profile))
    , m_paper(paperGeometry(paperWidthMm))
{
}

// The command returns the printer to its defaults, so the remembered style has to go back with it;
// otherwise sendStyle would skip changes the printer needs.
void EscPosGenerator::reset()
{
    m_bytes.append(kEsc).append('@');
    m_style = EscPosStyle();
}

void EscPosGenerator::sendStyle(const EscPosStyle& style)
{
    if (style.align != m_style.align) {
        const char code = style.align == EscPosAlign::center ? '1'
            : style.align == EscPosAlign::right              ? '2'
                                                             : '0';
        m_bytes.append(kEsc).append('a').append(code);
    }
    if (style.bold != m_style.bold) {
        m_bytes.append(kEsc).append('E').append(static_cast<char>(style.bold ? 1 : 0));
    }
    if (style.width != m_style.width || style.height != m_style.height) {
        // Width goes in the high half and height in the low half, each less one: width 2 and
        // height 3 give 0x12.
        m_bytes.append(kGs).append('!').append(
            static_cast<char>(((style.width - 1) << 4) | (style.height - 1)));
    }
    m_style = style;
}

void EscPosGenerator::position(int dots)
{
    m_bytes.append(kEsc).append('$');
    appendWord(m_bytes, dots);
}

void EscPosGenerator::text(const QString& text, const EscPosStyle& style)
{
    checkStyle(style);
    position(0);
    sendStyle(style);
    // Leaves any double-byte character mode, so that every byte is one Latin-1 character.
    m_bytes.append(kFs).append('.');
    m_bytes.append(text.toLatin1()).append(kLf);
}

// Prints the columns side by side and continues each text below in its own column until the
// longest one is used up. Every column is checked before the first byte is written.
void EscPosGenerator::row(const QList<EscPosColumn>& columns)
{
    if (columns.isEmpty()) {
        throw std::invalid_argument("a row needs at least one column");
    }
    int total = 0;
    for (const EscPosColumn& column : columns) {
        if (column.twelfths < 1) {
            throw std::invalid_argument("a column is at least one twelfth wide");
        }
        checkStyle(column.style);
        total += column.twelfths;
    }
    if (total != 12) {
        throw std::invalid_argument(
            "the columns of a row add up to " + std::to_string(total) + " twelfths, not 12");
    }

    struct Cell {
        ColumnSpan span;
        int capacity = 1;
        int characterDots = 1;
        QByteArray rest;
        EscPosStyle style;
    };
    QList<Cell> cells;
    int startTwelfth = 0;
    for (const EscPosColumn& column : columns) {
        Cell cell;
        cell.span = columnSpan(m_paper.printableDots, startTwelfth, column.twelfths);
        cell.characterDots = characterDots() * column.style.width;
        // At least one character per row, so that even a column too narrow for its font ends.
        cell.capacity = std::max(1, (cell.span.end - kColumnEndGap - cell.span.start) / cell.characterDots);
        cell.rest = column.text.toLatin1();
        cell.style = column.style;
        cells.append(cell);
        startTwelfth += column.twelfths;
    }

    // The first pass runs in any case, so a row of empty texts still feeds one line.
    bool more = true;
    while (more) {
        more = false;
        for (Cell& cell : cells) {
            const QByteArray piece = cell.rest.left(cell.capacity);
            cell.rest.remove(0, piece.size());
            // A text of 30 characters in a column of 23 leaves 7 for another pass.
            more = more || !cell.rest.isEmpty();
            if (piece.isEmpty()) {
                continue;
            }
            const int textDots = static_cast<int>(piece.size()) * cell.characterDots;
            const int room = cell.span.end - kColumnEndGap - cell.span.start;
            int at = cell.span.start;
            // For 7 characters of 12 dots in the column from 287 to 575, right alignment starts at
            // 570 - 84 = 486 and centring at 287 + (283 - 84) / 2 = 386.
            if (cell.style.align == EscPosAlign::right) {
                at = cell.span.end - kColumnEndGap - textDots;
            } else if (cell.style.align == EscPosAlign::center) {
                at = cell.span.start + (room - textDots) / 2;
            }
            // The forced single character can be wider than its column, which would put the start
            // left of it.
            position(std::max(at, cell.span.start));
            sendStyle(cell.style);
            m_bytes.append(kFs).append('.');
            m_bytes.append(piece);
        }
        m_bytes.append(kLf);
    }
}

void EscPosGenerator::rule(QChar character)
{
    text(QString(m_paper.charactersPerLine, character));
}

void EscPosGenerator::feed(int lines)
{
    // The count travels in one byte, so a value outside 0 to 255 is ignored.
    if (lines < 0 || lines > 255) {
        return;
    }
    m_bytes.append(kEsc).append('d').append(static_cast<char>(lines));
}

void EscPosGenerator::cut()
{
    // The cutter sits beyond the print head, so the last lines must be fed past it before the cut.
    m_bytes.append(QByteArray(5, kLf));
    m_bytes.append(kGs).append('V').append('0');
}

// Expects options that passed checkBarcodeOptions, since the values are cast to single bytes. An
// option left unset sends no command, so the printer's present setting stays. The centring is
// recorded in m_style, and the next text or row corrects it if needed.
void EscPosGenerator::barcodeSetup(const EscPosBarcodeOptions& options)
{
    EscPosStyle centred = m_style;
    centred.align = EscPosAlign::center;
    sendStyle(centred);
    m_bytes.append(kGs).append('H').append(static_cast<char>(2));
    if (options.hriFont) {
        m_bytes.append(kGs).append('f').append(static_cast<char>(*options.hriFont));
    }
    if (options.moduleWidth) {
        m_bytes.append(kGs).append('w').append(static_cast<char>(*options.moduleWidth));
    }
    m_bytes.append(kGs).append('h').append(static_cast<char>(options.height));
}

namespace {

void checkBarcodeOptions(const EscPosBarcodeOptions& options)
{
    // The height is sent as one byte, where 256 would turn into 0.
    if (options.height < 1 || options.height > 255) {
        throw std::invalid_argument("bar height out of range: " + std::to_string(options.height));
    }
    if (options.moduleWidth && (*options.moduleWidth < 1 || *options.moduleWidth > 6)) {
        throw std::invalid_argument("module width out of range: " + std::to_string(*options.moduleWidth));
    }
    if (options.hriFont && *options.hriFont != 0 && *options.hriFont != 1) {
        throw std::invalid_argument("unknown barcode text font: " + std::to_string(*options.hriFont));
    }
}

} // namespace

void EscPosGenerator::code128(const QByteArray& data, const EscPosBarcodeOptions& options)
{
    if (!m_profile.code128) {
        throw std::runtime_error(
            "printer profile \"" + m_profile.name.toStdString() + "\" has no CODE128 barcodes");
    }
    if (data.isEmpty() || data.size() > 255) {
        throw std::invalid_argument(
            "CODE128 data must be 1 to 255 bytes, not " + std::to_string(data.size()));
    }
    checkBarcodeOptions(options);
    barcodeSetup(options);
    // This form of the command carries a length byte instead of an end mark, hence the limit of
    // 255. The data follows unchanged, so any code set prefix must already be in it.
    m_bytes.append(kGs).append('k').append(static_cast<char>(73)).append(static_cast<char>(data.size()));
    m_bytes.append(data);
}

void EscPosGenerator::ean13(const QString& digits, const EscPosBarcodeOptions& options)
{
    if (!m_profile.ean13) {
        throw std::runtime_error(
            "printer profile \"" + m_profile.name.toStdString() + "\" has no EAN-13 barcodes");
    }
    // Compares with the plain digits because QChar::isDigit also accepts digits of other scripts,
    // which Latin-1 cannot hold.
    const bool allDigits
        = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits.size() != 13 || !allDigits) {
        throw std::invalid_argument(
            "an EAN-13 symbol takes exactly 13 digits, not \"" + digits.toStdString() + '"');
    }
    checkBarcodeOptions(options);
    barcodeSetup(options);
    // This form has no length byte; the NUL after the digits ends it. The thirteenth digit is sent
    // as given.
    m_bytes.append(kGs).append('k').append(static_cast<char>(2));
    m_bytes.append(digits.toLatin1()).append('\0');
}

void EscPosGenerator::rasterImage(const QImage& image)
{
    if (!m_profile.rasterImage) {
        throw std::runtime_error(
            "printer profile \"" + m_profile.name.toStdString() + "\" has no raster images");
    }
    if (image.isNull()) {
        throw std::invalid_argument("the raster image is empty");
    }
    // Rounds up to whole bytes: 100 pixels take 13 bytes, with the last 4 bits as padding.
    const int widthBytes = (image.width() + 7) / 8;
    if (widthBytes > 0xFFFF || image.height() > 0xFFFF) {
        throw std::invalid_argument("the raster image is too large for one command");
    }
    // One 32-bit layout for all images lets the loop below read the scan lines as QRgb.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);

    EscPosStyle centred = m_style;
    centred.align = EscPosAlign::center;
    sendStyle(centred);
    m_bytes.append(kGs).append('v').append('0').append('\0');
    appendWord(m_bytes, widthBytes);
    appendWord(m_bytes, image.height());

    // Starts all white, so only black pixels are set and the padding bits stay blank.
    QByteArray dots(static_cast<qsizetype>(widthBytes) * image.height(), '\0');
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        char* out = dots.data() + static_cast<qsizetype>(y) * widthBytes;
        for (int x = 0; x < pixels.width(); ++x) {
            if (isBlack(line[x])) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                out[x / 8] = static_cast<char>(out[x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    m_bytes.append(dots);
}

// The last two bytes are the on and off times in steps of 2 ms, so 25 and 250 mean 50 ms and 500
// ms.
QByteArray EscPosGenerator::drawerPulseCommand()
{
    return QByteArray()
        .append(kEsc)
        .append('p')
        .append('\0')
        .append(static_cast<char>(25))
        .append(static_cast<char>(250));
}

void EscPosGenerator::drawerPulse()
{
    m_bytes.append(drawerPulseCommand());
}

// The bytes are not interpreted, so a style change among them does not reach m_style, and
// sendStyle goes on comparing with the style it last recorded.
void EscPosGenerator::append(const QByteArray& bytes)
{
    m_bytes.append(bytes);
}

} // namespace zavod
