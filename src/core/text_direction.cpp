#include "core/text_direction.h"

namespace zavod {

namespace {

enum class Strength { neutral, ltr, rtl };

bool inRange(char16_t c, char16_t low, char16_t high)
{
    return c >= low && c <= high;
}

Strength strengthOf(char16_t c)
{
    if (inRange(c, 0x0591, 0x07FF) || inRange(c, 0xFB1D, 0xFDFD) || inRange(c, 0xFE70, 0xFEFC)) {
        return Strength::rtl;
    }
    // Surrogate halves (emoji and other supplementary characters) carry no direction here: an
    // Arabic note that starts with an emoji still reads right to left.
    if (inRange(c, 0xD800, 0xDFFF)) {
        return Strength::neutral;
    }
    if (inRange(c, u'A', u'Z') || inRange(c, u'a', u'z') || inRange(c, 0x00C0, 0x00D6)
        || inRange(c, 0x00D8, 0x00F6) || inRange(c, 0x00F8, 0x02B8) || inRange(c, 0x0300, 0x0590)
        || inRange(c, 0x0800, 0x1FFF) || inRange(c, 0x2C00, 0xFB1C) || inRange(c, 0xFDFE, 0xFE6F)
        || inRange(c, 0xFEFD, 0xFFFF)) {
        return Strength::ltr;
    }
    return Strength::neutral;
}

} // namespace

std::optional<Qt::LayoutDirection> textDirectionOf(const QString& text)
{
    // What sits inside an isolate (LRI, RLI or FSI up to its PDI) does not decide the direction
    // of the text around it.
    int isolates = 0;
    for (QChar c : text) {
        if (inRange(c.unicode(), 0x2066, 0x2068)) {
            ++isolates;
            continue;
        }
        if (c.unicode() == 0x2069) {
            isolates = qMax(0, isolates - 1);
            continue;
        }
        if (isolates > 0) {
            continue;
        }
        switch (strengthOf(c.unicode())) {
        case Strength::rtl:
            return Qt::RightToLeft;
        case Strength::ltr:
            return Qt::LeftToRight;
        case Strength::neutral:
            break;
        }
    }
    return std::nullopt;
}

Qt::Alignment resolveTextAlign(std::optional<TextAlign> align, Qt::LayoutDirection layout)
{
    const bool rtl = layout == Qt::RightToLeft;
    switch (align.value_or(TextAlign::start)) {
    case TextAlign::start:
        return Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    case TextAlign::end:
        return Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    case TextAlign::left:
        return Qt::AlignAbsolute | Qt::AlignLeft;
    case TextAlign::right:
        return Qt::AlignAbsolute | Qt::AlignRight;
    case TextAlign::center:
        return Qt::AlignHCenter;
    case TextAlign::justify:
        return Qt::AlignJustify;
    }
    return Qt::AlignAbsolute | Qt::AlignLeft;
}

} // namespace zavod
