/*
 * Gives Arabic texts their face and direction by way of the shared font search, and passes other
 * texts through with the style they came with.
 */
#include "printing/pdf_text.h"

#include "printing/pdf_fonts.h"

#include <utility>

namespace zavod {

bool containsArabic(const QString& text)
{
    return hasArabicLetter(text);
}

std::optional<QFont> loadPdfFont()
{
    return loadLabelFonts();
}

PdfTextStyle pdfArabicStyle(const QString& text, PdfTextStyle style, const std::optional<QFont>& font)
{
    if (font && containsArabic(text)) {
        style.face = *font;
    }
    return style;
}

PdfCell pdfText(const QString& text, const std::optional<QFont>& font, PdfTextStyle style)
{
    PdfTextStyle styled = pdfArabicStyle(text, std::move(style), font);
    // The direction depends on the text alone, so Arabic runs by its own letters even when no font
    // was found.
    if (containsArabic(text)) {
        styled.direction = PdfTextDirection::ownLetters;
    }
    return PdfCell{text, std::move(styled)};
}

} // namespace zavod
