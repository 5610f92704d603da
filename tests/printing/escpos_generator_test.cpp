/*
 * Pins down the exact bytes that receipt commands produce. A generator is made for a paper width
 * and appends each command to one buffer, which the tests compare as hex or raw bytes. It also
 * remembers the alignment, weight and size last sent, so the bytes of a call depend on the calls
 * before it; tests therefore start from a new generator. Rejected input must throw and leave the
 * buffer as it was, except for an out-of-range feed, which is dropped silently.
 */
#include "printing/escpos_generator.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

EscPosGenerator generatorFor(int paperWidthMm)
{
    // The tests below rely on 58 mm giving 384 dots and 80 mm giving 576, which at 12 dots a
    // character is 32 and 48 characters a line.
    return EscPosGenerator(loadEscPosCapabilityProfile(u"default"_s), paperWidthMm);
}

// Two bytes, low byte first, as ESC $ and GS v 0 take them.
QByteArray word(int value)
{
    // For example 575 is 0x023F and becomes 3f 02.
    return QByteArray().append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8));
}

TEST(EscPosGenerator, SimpleCommandsHaveTheirExactBytes)
{
    struct Case {
        const char* name;
        void (*build)(EscPosGenerator&);
        const char* expected;
    };
    // The feed count is sent as one byte, so 0 and 255 are the limits; 256 and -1 add nothing
    // rather than wrap to another count.
    const Case cases[] = {
        {"reset", [](EscPosGenerator& g) { g.reset(); }, "1b40"},
        {"feed 3", [](EscPosGenerator& g) { g.feed(3); }, "1b6403"},
        {"feed 0", [](EscPosGenerator& g) { g.feed(0); }, "1b6400"},
        {"feed 255", [](EscPosGenerator& g) { g.feed(255); }, "1b64ff"},
        {"feed 256", [](EscPosGenerator& g) { g.feed(256); }, ""},
        {"feed -1", [](EscPosGenerator& g) { g.feed(-1); }, ""},
        {"cut", [](EscPosGenerator& g) { g.cut(); }, "0a0a0a0a0a1d5630"},
        {"drawer", [](EscPosGenerator& g) { g.drawerPulse(); }, "1b700019fa"},
    };
    for (const Case& c : cases) {
        // A new generator for each case keeps the bytes of earlier commands out of the comparison.
        EscPosGenerator generator = generatorFor(80);
        c.build(generator);
        EXPECT_EQ(generator.bytes().toHex(), QByteArray(c.expected)) << c.name;
    }
    EXPECT_EQ(EscPosGenerator::drawerPulseCommand(), QByteArray::fromHex("1b700019fa"));
}

TEST(EscPosGenerator, StyledLinesSendOnlyTheStylesThatChanged)
{
    // B switches centring and bold on, and C repeats that style, so it sends neither. D keeps bold
    // and changes only alignment and size: 2 wide by 3 high is (2 − 1) × 16 + (3 − 1) = 0x12. E
    // has the default style and must switch back all three. After the reset F sends no style,
    // since the printer and the remembered state are both at their defaults.
    EscPosGenerator g = generatorFor(80);
    const EscPosStyle boldCentred{EscPosAlign::center, true};
    g.text(u"A"_s);
    g.text(u"B"_s, boldCentred);
    g.text(u"C"_s, boldCentred);
    g.text(u"D"_s, {EscPosAlign::right, true, 2, 3});
    g.text(u"E"_s);
    g.reset();
    g.text(u"F"_s);

    const QByteArray expected = hex("1b24 0000 1c2e 41 0a"
                                    "1b24 0000 1b6131 1b4501 1c2e 42 0a"
                                    "1b24 0000 1c2e 43 0a"
                                    "1b24 0000 1b6132 1d2112 1c2e 44 0a"
                                    "1b24 0000 1b6130 1b4500 1d2100 1c2e 45 0a"
                                    "1b40"
                                    "1b24 0000 1c2e 46 0a");
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(EscPosGenerator, TextIsLatin1WithQuestionMarksForEverythingElse)
{
    EscPosGenerator g = generatorFor(58);
    // é exists in Latin-1 and stays one byte, e9; the Arabic letter and the euro sign do not, and
    // each becomes one question mark.
    g.text(u"caf\u00e9 \u0645\u20ac"_s);
    EXPECT_EQ(g.bytes(), hex("1b240000 1c2e") + QByteArray("caf\xe9 ??") + hex("0a"));
}

TEST(EscPosGenerator, RulesSpanTheWholeLine)
{
    EscPosGenerator narrow = generatorFor(58);
    narrow.rule();
    // 384 ÷ 12 = 32 characters fill the narrow line; the wide one below takes 576 ÷ 12 = 48.
    EXPECT_EQ(narrow.bytes(), hex("1b240000 1c2e") + QByteArray(32, '-') + hex("0a"));

    EscPosGenerator wide = generatorFor(80);
    wide.text(u"x"_s, {EscPosAlign::center});
    wide.rule(u'=');
    // A rule is a plain line: the centring of the line before is undone.
    EXPECT_TRUE(wide.bytes().endsWith(hex("1b240000 1b6130 1c2e") + QByteArray(48, '=') + hex("0a")));
}

// One row: "ab" right-aligned in the first column, "cd" left-aligned in the second.
struct RowCase {
    int paperWidthMm;
    int firstTwelfths;
    int firstEnd; // W × first ÷ 12 − 1
    int secondStart; // the same dot: columns meet there
};

class EscPosRowTest : public ::testing::TestWithParam<RowCase> { };

TEST_P(EscPosRowTest, ColumnsStartAndEndAtTheirDots)
{
    const RowCase& c = GetParam();
    EscPosGenerator g = generatorFor(c.paperWidthMm);
    ASSERT_EQ(g.characterDots(), 12);
    g.row({{c.firstTwelfths, u"ab"_s, {EscPosAlign::right}}, {12 - c.firstTwelfths, u"cd"_s, {}}});

    // Right-aligned text keeps 5 dots clear of the column end. On 80 mm paper with 4 twelfths, two
    // characters start at 191 − 5 − 24 = 162.
    const int rightAlignedAt = c.firstEnd - 5 - 2 * 12;
    const QByteArray expected = hex("1b24") + word(rightAlignedAt) + hex("1b6132 1c2e") + "ab" + hex("1b24")
        + word(c.secondStart) + hex("1b6130 1c2e") + "cd" + hex("0a");
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Twelfths, EscPosRowTest,
    ::testing::Values(RowCase{80, 4, 191, 191}, RowCase{80, 6, 287, 287}, RowCase{80, 8, 383, 383},
        RowCase{58, 4, 127, 127}, RowCase{58, 6, 191, 191}, RowCase{58, 8, 255, 255}));

TEST(EscPosGenerator, RightAlignedTextEndsFiveDotsBeforeThePaperEdge)
{
    for (const auto& [mm, dots] : {std::pair{58, 384}, std::pair{80, 576}}) {
        EscPosGenerator g = generatorFor(mm);
        // The empty first cell sends nothing, not even a position, so the row begins with the
        // second cell. On 80 mm paper that is dot 575 − 5 − 60 = 510, on 58 mm paper 318.
        g.row({{4, u""_s, {}}, {8, u"12.50"_s, {EscPosAlign::right}}});
        EXPECT_EQ(
            g.bytes(), hex("1b24") + word(dots - 1 - 5 - 5 * 12) + hex("1b6132 1c2e") + "12.50" + hex("0a"))
            << mm;
    }
}

TEST(EscPosGenerator, CentredTextSitsBetweenTheStartAndTheEndGap)
{
    EscPosGenerator g = generatorFor(80);
    // Columns 191..575: room 379 dots, text 36 dots.
    g.row({{4, u""_s, {}}, {8, u"abc"_s, {EscPosAlign::center}}});
    // The room is 575 − 191 − 5 = 379. Half of the 343 dots left over is rounded down to 171, so
    // the text starts at dot 362.
    EXPECT_EQ(g.bytes(), hex("1b24") + word(191 + (379 - 36) / 2) + hex("1b6131 1c2e") + "abc" + hex("0a"));
}

TEST(EscPosGenerator, OverflowContinuesInTheNextRowOfTheSameColumns)
{
    EscPosGenerator g = generatorFor(58);
    // The first column (0..127) holds (127 − 5) ÷ 12 = 10 characters.
    g.row({{4, u"ABCDEFGHIJKLMN"_s, {}}, {8, u"x"_s, {EscPosAlign::right}}});
    // Fourteen characters split into 10 and 4. The second row holds only the column with text
    // left, and it must send left alignment again because "x" switched to right.
    const QByteArray expected = hex("1b240000 1c2e") + "ABCDEFGHIJ" + hex("1b24") + word(383 - 5 - 12)
        + hex("1b6132 1c2e") + "x" + hex("0a") + hex("1b240000 1b6130 1c2e") + "KLMN" + hex("0a");
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(EscPosGenerator, WideCharactersTakeMoreRoomInAColumn)
{
    EscPosGenerator g = generatorFor(80);
    // 6 twelfths (0..287) of double-width characters (24 dots): (287 − 5) ÷ 24 = 11 per row.
    const EscPosStyle wide{EscPosAlign::left, true, 2, 2};
    g.row({{6, u"TOTALTOTALTOT"_s, wide}, {6, u"9.99"_s, {EscPosAlign::right, true, 1, 2}}});
    // Thirteen characters split into 11 and 2. The price is one wide and two high (size byte 01),
    // so it counts 12 dots a character and starts at 575 − 5 − 48 = 522. The continuation row has
    // to return to size 11 and to left alignment, while bold stays on throughout.
    const QByteArray expected = hex("1b240000 1b4501 1d2111 1c2e") + "TOTALTOTALT" + hex("1b24")
        + word(575 - 5 - 4 * 12) + hex("1b6132 1d2101 1c2e") + "9.99" + hex("0a")
        + hex("1b240000 1b6130 1d2111 1c2e") + "OT" + hex("0a");
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(EscPosGenerator, InvalidRowsAddNothing)
{
    // One generator takes all the bad calls, so the last check proves that none left partial
    // output. The rows fail in turn for having no columns, for widths that add up to 8 instead of
    // 12, for a zero-width column and for a size of 9; the text fails for a size of 0.
    EscPosGenerator g = generatorFor(80);
    EXPECT_THROW(g.row({}), std::invalid_argument);
    EXPECT_THROW(g.row({{4, u"a"_s, {}}, {4, u"b"_s, {}}}), std::invalid_argument);
    EXPECT_THROW(g.row({{0, u"a"_s, {}}, {12, u"b"_s, {}}}), std::invalid_argument);
    EXPECT_THROW(g.row({{12, u"a"_s, {EscPosAlign::left, false, 9, 1}}}), std::invalid_argument);
    EXPECT_THROW(g.text(u"a"_s, {EscPosAlign::left, false, 1, 0}), std::invalid_argument);
    EXPECT_TRUE(g.bytes().isEmpty());
}

TEST(EscPosGenerator, RasterHeaderCarriesTheWidthInBytesAndTheHeight)
{
    // Eight dots share a byte: 384 ÷ 8 = 48 and 576 ÷ 8 = 72. White dots are 0 bits, so the blank
    // picture is widthBytes × 3 zero bytes.
    for (const auto& [dots, widthBytes] : {std::pair{384, 48}, std::pair{576, 72}}) {
        QImage picture(dots, 3, QImage::Format_RGB32);
        picture.fill(Qt::white);
        EscPosGenerator g = generatorFor(dots == 384 ? 58 : 80);
        g.rasterImage(picture);
        EXPECT_EQ(g.bytes(),
            hex("1b6131 1d763000") + word(widthBytes) + word(3) + QByteArray(qsizetype{widthBytes} * 3, '\0'))
            << dots;
    }
}

TEST(EscPosGenerator, RasterDotsAreBlackBelowGrey128MostSignificantBitFirst)
{
    QImage picture(16, 2, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // Row 0: black, white, grey 127, grey 128, red (grey 76), green (150), blue (29), transparent black.
    const QRgb row0[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(127, 127, 127), qRgb(128, 128, 128),
        qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgba(0, 0, 0, 0)};
    // These eight dots give 1010 1010, or aa: grey 127 prints and 128 does not, and transparent
    // black counts as white.
    for (int x = 0; x < 8; ++x) {
        picture.setPixel(x, 0, row0[x]);
    }
    // The last dot of row 0 is the lowest bit of its second byte, 01; the first dot of that byte
    // in row 1 is the highest, 80.
    picture.setPixel(15, 0, qRgb(0, 0, 0));
    picture.setPixel(8, 1, qRgb(10, 10, 10));

    EscPosGenerator g = generatorFor(58);
    g.reset();
    g.rasterImage(picture);
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(),
        hex("1b40 1b6131 1d763000 0200 0200 aa01 0080").toHex(' ').toStdString());
}

TEST(EscPosGenerator, RasterImagesOfOddWidthsArePaddedWithWhite)
{
    // Ten black dots need two bytes: ff, then 1100 0000 = c0, where the six padding bits stay 0 so
    // that no black edge is printed.
    QImage picture(10, 1, QImage::Format_RGB32);
    picture.fill(Qt::black);
    EscPosGenerator g = generatorFor(80);
    g.rasterImage(picture);
    EXPECT_EQ(g.bytes(), hex("1b6131 1d763000 0200 0100 ffc0"));
    EXPECT_THROW(g.rasterImage(QImage()), std::invalid_argument);
}

TEST(EscPosGenerator, Code128CarriesItsSetupAndData)
{
    EscPosGenerator g = generatorFor(80);
    // The data is 10 bytes long, hence the length byte 0a. {B and {C choose the code set, and in
    // set C the bytes 0c and 22 stand for the digit pairs 12 and 34. Height 80 is sent as 50 in
    // hex.
    g.code128("{BINV-{C\x0c\x22", {80, 2, 0});
    EXPECT_EQ(g.bytes().toHex(' ').toStdString(),
        (hex("1b6131 1d4802 1d6600 1d7702 1d6850 1d6b49 0a") + QByteArray("{BINV-{C\x0c\x22"))
            .toHex(' ')
            .toStdString());
}

TEST(EscPosGenerator, Ean13IsGsK2WithItsDigitsAndANul)
{
    EscPosGenerator g = generatorFor(80);
    g.text(u"label"_s, {EscPosAlign::center});
    g.ean13(u"4006381333931"_s, {60});
    // Already centred: no alignment command; printer default module width and font.
    EXPECT_TRUE(g.bytes().endsWith(hex("1d4802 1d683c 1d6b02") + "4006381333931" + hex("00")));
    // Looks for a centring command directly before the barcode setup; the one sent for the label
    // is followed by text instead.
    EXPECT_FALSE(g.bytes().contains(hex("1b6131 1d48")));
}

TEST(EscPosGenerator, InvalidBarcodesAddNothing)
{
    // EAN-13 needs exactly 13 characters, all digits. Code 128 data must be 1 to 255 bytes because
    // its length is sent as one byte, and the height has the same range.
    EscPosGenerator g = generatorFor(80);
    EXPECT_THROW(g.ean13(u"400638133393"_s, {60}), std::invalid_argument);
    EXPECT_THROW(g.ean13(u"40063813339a1"_s, {60}), std::invalid_argument);
    EXPECT_THROW(g.code128(QByteArray(), {60}), std::invalid_argument);
    EXPECT_THROW(g.code128(QByteArray(256, 'A'), {60}), std::invalid_argument);
    EXPECT_THROW(g.code128("{B12", {0}), std::invalid_argument);
    EXPECT_THROW(g.code128("{B12", {256}), std::invalid_argument);
    EXPECT_THROW(g.code128("{B12", {64, 7}), std::invalid_argument);
    EXPECT_TRUE(g.bytes().isEmpty());
    // The largest data length and height are still accepted.
    g.code128(QByteArray(255, 'A'), {255, 1});
    EXPECT_TRUE(g.bytes().contains(hex("1d6b49 ff")));
}

TEST(EscPosCapabilityProfile, DefaultIsBuiltInAndOthersAreUnknown)
{
    const EscPosCapabilityProfile profile = loadEscPosCapabilityProfile(u"default"_s);
    EXPECT_EQ(profile.name, u"default"_s);
    EXPECT_TRUE(profile.rasterImage && profile.code128 && profile.ean13);
    EXPECT_THROW(loadEscPosCapabilityProfile(u"thermal-9000"_s), std::runtime_error);
}

TEST(EscPosGenerator, CommandsOutsideTheProfileAreRefused)
{
    // The arguments are valid in themselves, so the error comes from the profile; its type also
    // differs from the one for bad arguments.
    EscPosGenerator g(EscPosCapabilityProfile{u"text only"_s, false, false, false}, 80);
    QImage picture(8, 1, QImage::Format_RGB32);
    EXPECT_THROW(g.rasterImage(picture), std::runtime_error);
    EXPECT_THROW(g.code128("{B12", {60}), std::runtime_error);
    EXPECT_THROW(g.ean13(u"4006381333931"_s, {60}), std::runtime_error);
    EXPECT_TRUE(g.bytes().isEmpty());
}

} // namespace
} // namespace zavod
