/*
 * Turns characters that XML cannot carry into seven-character `_xHHHH_` escapes, and such escapes
 * back into characters. Both directions recognise an escape through `escapeAt`, so its idea of the
 * form must suit writing and reading alike. One escape stands for one UTF-16 unit, not for a whole
 * code point.
 */
#include "core/xlsx_text.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kEscapeLength = 7; // "_x" + four digits + "_"

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// The code an escape at `at` stands for, or -1 when none starts there.
int escapeAt(const QString& text, qsizetype at)
{
    // The length test comes first, so the indexing after it stays inside the string.
    if (at + kEscapeLength > text.size() || text[at] != u'_' || text[at + 1] != u'x'
        || text[at + kEscapeLength - 1] != u'_') {
        return -1;
    }
    int code = 0;
    for (qsizetype i = at + 2; i < at + kEscapeLength - 1; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        code = code * 16 + digit;
    }
    return code;
}

bool loneSurrogateAt(const QString& text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate()) {
        return at + 1 >= text.size() || !text[at + 1].isLowSurrogate();
    }
    return c.isLowSurrogate() && (at == 0 || !text[at - 1].isHighSurrogate());
}

bool needsEscape(const QString& text, qsizetype at)
{
    const char16_t u = text[at].unicode();
    if (u < 0x20) {
        // A carriage return is a legal character, but XML reads it back as a line feed.
        return u != u'\t' && u != u'\n';
    }
    return u == 0xFFFE || u == 0xFFFF || loneSurrogateAt(text, at);
}

// The padding matters because `escapeAt` accepts exactly four digits: 0x0D becomes `_x000D_`, not
// `_xD_`.
void appendEscape(QString& out, char16_t code)
{
    out += u"_x"_s + QString::number(code, 16).toUpper().rightJustified(4, u'0') + u'_';
}

} // namespace

QString escapeXlsxText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A literal `_x000D_` is stored as `_x005F_x000D_`, with only its first underscore
        // replaced; the underscore in `a_b` stays as it is.
        if (needsEscape(text, i) || (text[i] == u'_' && escapeAt(text, i) >= 0)) {
            appendEscape(out, text[i].unicode());
        } else {
            out += text[i];
        }
    }
    return out;
}

QString unescapeXlsxText(const QString& text)
{
    if (!text.contains(u"_x"_s)) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Decoded characters are not scanned again: `_x005F_x000D_` gives an underscore, then
        // `x000D_` is copied unchanged.
        const int code = escapeAt(text, i);
        if (code >= 0) {
            out += QChar(char16_t(code));
            i += kEscapeLength;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

} // namespace zavod
