/*
 * Builds spreadsheet and zip files in memory for the Excel tests, and runs Python scripts so that
 * a second implementation can read or write workbooks. Failures to build a file or run a script
 * throw, which fails the calling test; only a missing Python or openpyxl is reported as an empty
 * result.
 */
#include "excel_fixture.h"

#include "core/xlsx_writer.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <stdexcept>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

const QString kPython = u"/usr/bin/python3"_s;

} // namespace

QByteArray workbookOf(const QList<QVariantList>& rows)
{
    XlsxWriter out(u"Sheet1"_s);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& value = rows[r][c];
            // Only a QVariant holding a double becomes a number: 5.0 is a number cell, while the
            // int 5 is written as the text "5".
            if (value.typeId() == QMetaType::Double) {
                out.writeNumber(r, c, value.toDouble());
            } else {
                out.writeText(r, c, value.toString());
            }
        }
    }
    const std::optional<QByteArray> bytes = out.finish();
    if (!bytes) {
        throw std::runtime_error("workbook not written");
    }
    return *bytes;
}

QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate)) {
            throw std::runtime_error("zip not created");
        }
        for (const auto& [path, content] : entries) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(path))) {
                throw std::runtime_error("zip entry not opened");
            }
            file.write(content);
            // Each entry must be closed before the next one is opened in the same archive.
            file.close();
        }
        // Closing writes the archive's central directory; without it the returned bytes would not
        // be a readable zip.
        zip.close();
    }
    return bytes;
}

std::optional<QString> runPython(const QString& script, const QStringList& arguments)
{
    if (!QFile::exists(kPython)) {
        return std::nullopt;
    }
    QProcess probe;
    // Importing first tells a missing package, which returns none, from a failing script, which
    // throws.
    probe.start(kPython, {u"-c"_s, u"import openpyxl"_s});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        return std::nullopt;
    }
    QProcess python;
    python.start(kPython, QStringList{u"-c"_s, script} + arguments);
    // exitCode() means something only after a normal exit, so a crash is checked for separately.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        throw std::runtime_error("python failed: " + python.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(python.readAllStandardOutput());
}

} // namespace zavod::test
