/*
 * Brings typed text into steady forms for storing, matching and showing phone numbers, optional
 * fields and user names. The phone functions build on one another, from normalizeDigits through
 * digitsOnly and collapseSpaces to formatPhone and phoneKey, so digits are ASCII before they are
 * counted or compared. normalizeUsername works apart from them on whole code points, with a
 * filtering pass and then a composing pass. No state is kept between calls, and the texts passed
 * in stay unchanged.
 */
#include "core/text_normalize.h"

#include <QList>

#include <algorithm>
#include <array>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinPhoneKeyDigits = 5;
constexpr int kPhoneKeyDigits = 9;
constexpr int kLocalPhoneDigits = 11;

struct Range {
    char32_t first;
    char32_t last;
};

constexpr std::array kInvisibleFormat{
    Range{0x00AD, 0x00AD}, Range{0x061C, 0x061C}, Range{0x180E, 0x180E}, Range{0x200B, 0x200F},
    Range{0x202A, 0x202E}, Range{0x2060, 0x2064}, Range{0x2066, 0x2069}, Range{0xFEFF, 0xFEFF},
    Range{0x0640, 0x0640}, // tatweel
};

// The ranges step over 0x0653 to 0x0655. Those are the madda and hamza marks that kCompositions
// joins to a letter, and dropping them here would leave the composing pass nothing to join.
constexpr std::array kArabicMarks{
    Range{0x0610, 0x061A},
    Range{0x064B, 0x0652},
    Range{0x0656, 0x065F},
    Range{0x0670, 0x0670},
    Range{0x06D6, 0x06DC},
    Range{0x06DF, 0x06E4},
    Range{0x06E7, 0x06E8},
    Range{0x06EA, 0x06ED},
    Range{0x08D3, 0x08E1},
    Range{0x08E3, 0x08FF},
};

struct Composition {
    char32_t base;
    char32_t mark;
    char32_t composed;
};

constexpr char32_t kMaddaAbove = 0x0653;
constexpr char32_t kHamzaAbove = 0x0654;
constexpr char32_t kHamzaBelow = 0x0655;

// Each pair of base and mark appears once, so the order of the rows does not matter. For example,
// 0x0627 followed by 0x0654 becomes 0x0623.
constexpr std::array kCompositions{
    Composition{0x0627, kMaddaAbove, 0x0622},
    Composition{0x0627, kHamzaAbove, 0x0623},
    Composition{0x0648, kHamzaAbove, 0x0624},
    Composition{0x064A, kHamzaAbove, 0x0626},
    Composition{0x06D5, kHamzaAbove, 0x06C0},
    Composition{0x06C1, kHamzaAbove, 0x06C2},
    Composition{0x06D2, kHamzaAbove, 0x06D3},
    Composition{0x0627, kHamzaBelow, 0x0625},
};

template <std::size_t N> bool inRanges(char32_t c, const std::array<Range, N>& ranges)
{
    return std::any_of(
        ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// The ASCII digit for an Arabic-Indic or Eastern Arabic-Indic digit, else 0.
char16_t asciiDigitFor(char32_t c)
{
    if (c >= 0x0660 && c <= 0x0669) {
        return static_cast<char16_t>(u'0' + (c - 0x0660));
    }
    if (c >= 0x06F0 && c <= 0x06F9) {
        return static_cast<char16_t>(u'0' + (c - 0x06F0));
    }
    // Zero can stand for "no digit" because the ASCII digits start at 0x30, so callers may test
    // the result as a condition.
    return 0;
}

bool isCombiningHamzaOrMadda(char32_t c)
{
    return c == kMaddaAbove || c == kHamzaAbove || c == kHamzaBelow;
}

} // namespace

QString normalizeDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Both digit blocks lie in the BMP, so UTF-16 units are enough here.
        if (const char16_t ascii = asciiDigitFor(c.unicode())) {
            c = QChar(ascii);
        }
    }
    return out;
}

QString digitsOnly(const QString& text)
{
    QString out;
    for (const QChar c : normalizeDigits(text)) {
        if (c >= u'0' && c <= u'9') {
            out += c;
        }
    }
    return out;
}

QString collapseSpaces(const QString& text)
{
    return normalizeDigits(text).simplified();
}

QString formatPhone(const QString& text)
{
    QString tidy = collapseSpaces(text);
    const QString digits = digitsOnly(tidy);
    // The digits are counted without separators, so "0100-123-4567" also has 11 and becomes "0100
    // 123 4567". The plus sign has to be looked for in the tidied text, because digitsOnly has
    // removed it.
    if (digits.size() == kLocalPhoneDigits && digits.startsWith(u'0') && !tidy.startsWith(u'+')) {
        return digits.left(4) + u' ' + digits.mid(4, 3) + u' ' + digits.mid(7);
    }
    return tidy;
}

std::optional<QString> phoneKey(const QString& text)
{
    const QString digits = digitsOnly(text);
    if (digits.size() < kMinPhoneKeyDigits) {
        return std::nullopt;
    }
    // "+20 100 123 4567" gives 201001234567 and "0100 123 4567" gives 01001234567; the last nine
    // digits of both are 001234567. A number of 5 to 8 digits is returned whole.
    return digits.right(kPhoneKeyDigits);
}

std::optional<QString> emptyToNull(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> trimToNull(const std::optional<QString>& text)
{
    return text ? emptyToNull(*text) : std::nullopt;
}

QString ltrIsolate(const QString& text)
{
    return kLeftToRightIsolate + text + kPopDirectionalIsolate;
}

QString firstStrongIsolate(const QString& text)
{
    return QChar(0x2068) + text + kPopDirectionalIsolate;
}

QString normalizeUsername(const QString& text)
{
    QList<char32_t> kept;
    kept.reserve(text.size());
    // Works on code points, so a character outside the BMP is one item here and not two surrogate
    // halves.
    for (const char32_t c : text.toUcs4()) {
        if (inRanges(c, kInvisibleFormat) || inRanges(c, kArabicMarks)) {
            continue;
        }
        if (const char16_t ascii = asciiDigitFor(c)) {
            kept.append(ascii);
        } else {
            kept.append(c);
        }
    }

    // Joining needs its own pass, because a dropped character may have stood between a letter and
    // its mark: 0x0627, 0x064E, 0x0654 becomes adjacent 0x0627, 0x0654 above and 0x0623 here.
    QList<char32_t> composed;
    composed.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const char32_t c = kept[i];
        if (i + 1 < kept.size()) {
            const char32_t next = kept[i + 1];
            const auto* hit = std::find_if(kCompositions.begin(), kCompositions.end(),
                [c, next](const Composition& k) { return k.base == c && k.mark == next; });
            if (hit != kCompositions.end()) {
                composed.append(hit->composed);
                // The mark is used up with its letter. The composed letter is not looked up again,
                // so a second hamza or madda right after it is dropped.
                ++i;
                continue;
            }
        }
        // A hamza or madda with no letter to join is noise a keyboard left behind.
        if (!isCombiningHamzaOrMadda(c)) {
            composed.append(c);
        }
    }
    // Trimming comes last, since removing an invisible character at either end can leave a blank
    // there.
    return QString::fromUcs4(composed.constData(), composed.size()).trimmed();
}

} // namespace zavod
