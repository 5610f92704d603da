#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace zavod {

// What the PDF writer cannot record itself: the author, the exact page size (it rounds pages to
// whole points) and the subset tags of the font names (it tags only the font descriptors, so
// readers take the embedded subsets for whole fonts).
struct PdfDocumentInfo {
    QString author;
    QSizeF pageSizePoints; // empty: the pages keep their size
};

// `pdf` as the PDF writer made it, with `info` applied as an update appended to the file: the
// bytes written before stay as they are. Throws std::runtime_error when `pdf` has no readable
// cross-reference table and trailer.
QByteArray finishPdfDocument(const QByteArray& pdf, const PdfDocumentInfo& info);

} // namespace zavod
