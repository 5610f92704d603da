#pragma once

#include <QList>
#include <QString>

namespace zavod::test {

// One word of a PDF as `pdftotext -bbox` finds it: its page (from 1) and its box in points from
// the top left corner of the page.
struct PdfWord {
    int page = 0;
    QString text; // compatibility-normalised: joined Arabic forms read as their letters
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

QList<PdfWord> pdfWords(const QString& path);

// The first word whose text is `text`, or nothing (a word with page 0).
PdfWord findWord(const QList<PdfWord>& words, const QString& text);

} // namespace zavod::test
