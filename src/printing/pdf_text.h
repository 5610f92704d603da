#pragma once

#include "printing/pdf_document.h"
#include "printing/pdf_table.h"

#include <QFont>
#include <QString>

#include <optional>

namespace zavod {

// The text functions of the purchase document and the report documents: texts in Arabic script
// are drawn in the font of `loadPdfFont` and run right to left, every other text keeps the
// document's own faces and direction.

// True when the text holds a character of the Arabic blocks: U+0600–U+06FF, U+0750–U+077F,
// U+08A0–U+08FF, U+FB50–U+FDFF and U+FE70–U+FEFC.
bool containsArabic(const QString& text);

// The font Arabic text of these documents is drawn in: the label sheets' font (`loadLabelFonts`),
// looked for by the first call of the run only, or nothing when no file could be used. Needs a
// QGuiApplication; UI thread.
std::optional<QFont> loadPdfFont();

// `style` with `font` as its face (for every weight and slant) when a font is given and the text
// holds Arabic script; otherwise `style` unchanged.
PdfTextStyle pdfArabicStyle(const QString& text, PdfTextStyle style, const std::optional<QFont>& font);

// The text as a cell in `pdfArabicStyle`, running right to left when it holds Arabic script;
// otherwise in the direction `style` gives it (the page's unless it says otherwise).
PdfCell pdfText(const QString& text, const std::optional<QFont>& font, PdfTextStyle style = {});

} // namespace zavod
