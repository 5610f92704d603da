#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace zavod {

// The font families PDF documents are written in: Noto Sans for Latin text and Noto Sans Arabic
// for Arabic, both embedded (as subsets) in every document that uses them.
struct PdfFonts {
    QStringList families; // Latin first, then Arabic

    // A font of these families at `points`.
    QFont font(qreal points, bool bold = false, bool italic = false) const;
};

// Finds the two families among the fonts the system knows and, where one is missing, loads it from
// the files of the Noto package. Looked for once per run; later calls give the same outcome,
// nothing too when neither family could be had. Needs a QGuiApplication; UI thread.
std::optional<PdfFonts> loadPdfFonts();

} // namespace zavod
