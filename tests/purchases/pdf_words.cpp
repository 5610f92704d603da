/*
 * Runs pdftotext on a PDF and turns its output into words with page numbers and boxes, which tests
 * can then search by exact text. A failed run marks the calling test as failed and yields an empty
 * list.
 */
#include "purchases/pdf_words.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

QList<PdfWord> pdfWords(const QString& path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    // waitForFinished also returns false when the program could not be started, so a missing
    // pdftotext ends up here too.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Page tags are matched along with words so that one pass in document order can number the
    // pages.
    static const QRegularExpression token(u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                          "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    QList<PdfWord> words;
    int page = 0;
    for (QRegularExpressionMatchIterator it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0) == u"<page "_s) {
            ++page;
            continue;
        }
        QString text = match.captured(5);
        text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        // The ampersand is decoded last: otherwise &amp;lt; would become &lt; and then wrongly <.
        text.replace(u"&apos;"_s, u"'"_s).replace(u"&amp;"_s, u"&"_s);
        words.append({page, text.normalized(QString::NormalizationForm_KC), match.captured(1).toDouble(),
            match.captured(2).toDouble(), match.captured(3).toDouble(), match.captured(4).toDouble()});
    }
    return words;
}

PdfWord findWord(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& word : words) {
        if (word.text == text) {
            return word;
        }
    }
    return {};
}

} // namespace zavod::test
