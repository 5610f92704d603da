/*
 * Implements PdfFile by running poppler's command-line tools on a file in a temporary folder and
 * parsing their output. write() or use() must have given it a PDF before the readers are called.
 * Each reader goes through run(), which reports a failed tool as a test failure and hands back an
 * empty string, so the parsers also have to cope with no output.
 */
#include "customers/statement_pdf_tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// A tool that cannot start, takes over 60 seconds, crashes or exits with a non-zero code counts as
// failed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PdfFile::PdfFile()
    : m_path(m_dir.filePath(u"statement.pdf"_s))
{
}

void PdfFile::write(const QByteArray& bytes)
{
    QFile file(m_path);
    // A failed assertion leaves write() but not the calling test, which carries on with whatever
    // the file holds.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString PdfFile::info() const
{
    return run(u"pdfinfo"_s, {m_path});
}

int PdfFile::pageCount() const
{
    const QRegularExpressionMatch match = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info());
    // Output without a page line gives 0 rather than an error.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString PdfFile::text(int page) const
{
    QStringList arguments{u"-enc"_s, u"UTF-8"_s};
    if (page > 0) {
        // Equal first and last page numbers select that single page; without them the tool reads
        // the whole document.
        arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    }
    arguments << m_path << u"-"_s;
    return run(u"pdftotext"_s, arguments);
}

QList<PdfFont> PdfFile::fonts() const
{
    // name type encoding emb sub uni object ID: the three yes/no columns come right before the
    // object number.
    QList<PdfFont> fonts;
    const QStringList lines = run(u"pdffonts"_s, {m_path}).split(u'\n', Qt::SkipEmptyParts);
    static const QRegularExpression row(
        u"^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s);
    // The first two lines are the column titles and the dashes under them. With fewer lines, mid()
    // gives an empty list.
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch()) {
            fonts.append({match.captured(1), match.captured(2) == u"yes"_s, match.captured(3) == u"yes"_s});
        }
    }
    return fonts;
}

QString PdfFile::renderFirstPage(const QString& pngBase, int dpi) const
{
    run(u"pdftoppm"_s,
        {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, m_path,
            pngBase});
    return pngBase + u".png"_s;
}

} // namespace zavod::test
