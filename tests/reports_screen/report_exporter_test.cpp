/*
 * Checks the files ReportExporter makes from a report and the way the controller saves or prints
 * them. The layout tests pass a fixedDocument straight to buildExcel or buildPdf and read the
 * bytes back with outside tools: openpyxl for the workbook, pdftotext for the place of each word
 * in points. The remaining tests run exportReport on a controller and then look at the
 * notifications, the exporting flag, the dialogs and the disk. Dialog answers are taken from
 * queues, so they must be queued before the export starts, and an empty queue means the user
 * cancelled.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/xlsx_writer.h"
#include "customers/statement_pdf_tools.h"
#include "printing/pdf_text.h"
#include "reports_screen/report_exporter.h"
#include "reports_screen_fixture.h"
#include "support/database_gate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::FixtureItem;
using test::FixtureParty;
using test::FixtureSale;
using test::ShopHistory;

const QString kPython = u"/usr/bin/python3"_s;

// The workbook as a second reader sees it: the sheet names, then per row of the one sheet its
// cells as [value, type] (nothing for an empty cell), whether any cell has a style, and the
// column widths that were set.
const QString kReadWorkbook = uR"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = []
styled = False
for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row):
    cells = []
    for cell in row:
        styled = styled or cell.has_style
        cells.append(None if cell.value is None else [cell.value, cell.data_type])
    while cells and cells[-1] is None:
        cells.pop()
    rows.append(cells)
widths = [d.width for d in sheet.column_dimensions.values() if d.customWidth]
print(json.dumps({"sheets": book.sheetnames, "rows": rows, "styled": styled, "widths": widths}))
)"_s;

// The reading script drops empty cells at the end of a row, so a blank row is an empty list here,
// while an empty cell before a filled one keeps its place.
struct Workbook {
    QStringList sheets;
    QList<QStringList> rows; // an empty cell as ""
    // Starts true and is narrowed cell by cell: a single cell that is not stored as text turns it
    // false for the whole workbook.
    bool allText = true;
    bool styled = false;
    bool widths = false;
};

// Two kinds of failure are kept apart. nullopt means Python or openpyxl cannot be used here, and
// the caller skips its test; a workbook that openpyxl cannot read records a failure and returns an
// empty Workbook.
std::optional<Workbook> readWorkbook(const QByteArray& bytes)
{
    QProcess probe;
    // Tries the import on its own first, so that a missing library is not mistaken for a broken
    // workbook.
    probe.start(kPython, {u"-c"_s, u"import openpyxl"_s});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        return std::nullopt;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.xlsx"_s);
    QFile file(path);
    // EXPECT and ADD_FAILURE are used because the ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; the Python process must find the complete file at this
    // path.
    file.close();
    QProcess python;
    python.start(kPython, {u"-c"_s, kReadWorkbook, path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return Workbook{};
    }
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    Workbook out;
    for (const QJsonValue& name : json[u"sheets"_s].toArray()) {
        out.sheets << name.toString();
    }
    for (const QJsonValue& row : json[u"rows"_s].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            if (cell.isNull()) {
                cells << QString();
                continue;
            }
            // A pair such as ["3", "s"] is a text cell. A number would arrive as [3, "n"]: it
            // clears allText, and toString gives an empty string for it.
            const QJsonArray pair = cell.toArray();
            out.allText = out.allText && pair.at(0).isString() && pair.at(1).toString() == u"s"_s;
            cells << pair.at(0).toString();
        }
        out.rows.append(cells);
    }
    out.styled = json[u"styled"_s].toBool();
    // Only whether some column has a width of its own is kept, not the widths themselves.
    out.widths = !json[u"widths"_s].toArray().isEmpty();
    return out;
}

// A document of fixed rows, for the exporter alone.
ReportDocument fixedDocument(QList<ReportSummaryLine> summary, QList<ReportRow> rows)
{
    ReportDocument doc;
    doc.title = u"Sales — March 2025"_s;
    doc.subtitle = u"Sales · This month"_s;
    doc.summary = std::move(summary);
    // The widths are shares of the table: 3 + 1 + 2 = 6, so the columns take 3/6, 1/6 and 2/6 of
    // the content. The position checks in the PDF tests are worked out from these shares.
    doc.columns = {{u"Cashier"_s, false, 3}, {u"Sales"_s, true, 1}, {u"Revenue"_s, true, 2}};
    // The outer lambda holds the rows but is no coroutine itself. It passes them by value to an
    // inner coroutine without captures, whose frame then owns its copy; a coroutine using captures
    // would depend on the lambda object outliving every suspension.
    doc.rows = [rows](int page) -> QCoro::Task<ReportRowPage> {
        return [](QList<ReportRow> all, int number) -> QCoro::Task<ReportRowPage> {
            co_return singlePageRowTexts(
                all, [](const ReportRow& r) { return r; }, number);
        }(rows, page);
    };
    return doc;
}

// One word of a page as `pdftotext -bbox` places it, in points from the page's top left corner.
struct PlacedWord {
    QString text;
    qreal xMin = 0;
    qreal xMax = 0;
    // Measured from the top of the page downwards, so a larger value means a lower word.
    qreal yMin = 0;
};

// Giving the same number as first and last page limits the output to that page, and the final "-"
// sends it to standard output.
QList<PlacedWord> placedWords(const QString& pdfPath, int page)
{
    QProcess process;
    process.start(u"pdftotext"_s,
        {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
            pdfPath, u"-"_s});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Built once and reused by later calls. The raw string needs its own delimiter because the
    // pattern contains )" several times, which would end a plain raw string early.
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"_s);
    QList<PlacedWord> out;
    for (QRegularExpressionMatchIterator it = word.globalMatch(html); it.hasNext();) {
        // The groups follow the order of the attributes, xMin, yMin, xMax, then the text, so yMin
        // is group 2 although it is the last member. KC normalization turns Arabic presentation
        // forms and ligatures back into ordinary letters, so the words can be compared with
        // normally typed text.
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(4).normalized(QString::NormalizationForm_KC), m.captured(1).toDouble(),
            m.captured(3).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// The word `text`; of several, the last in reading order of the page when `lowest` (the lowest,
// and of those the rightmost), else the first.
std::optional<PlacedWord> wordOf(const QList<PlacedWord>& words, const QString& text, bool lowest = false)
{
    std::optional<PlacedWord> found;
    for (const PlacedWord& w : words) {
        // Tops within half a point count as one line, and there the word reaching further right
        // wins. For "2" this prefers the page count in a footer "Page 2 of 2" to the page number
        // beside it and to a "2" in the table.
        const bool below = found
            && (w.yMin > found->yMin + 0.5
                || (std::abs(w.yMin - found->yMin) <= 0.5 && w.xMax > found->xMax));
        // Without `lowest` the first match is never replaced, as `found` is set from then on.
        if (w.text == text && (!found || (lowest && below))) {
            found = w;
        }
    }
    return found;
}

// The reader gives Arabic letter by letter in the order they stand on the page: the letters
// that touch on one line, joined from the right, make the word again.
QList<PlacedWord> arabicWords(QList<PlacedWord> letters)
{
    // Top line first, and within a line from right to left. The tops are compared exactly because
    // "equal within half a point" is not transitive, and std::sort needs a consistent order.
    std::sort(letters.begin(), letters.end(), [](const PlacedWord& a, const PlacedWord& b) {
        return a.yMin != b.yMin ? a.yMin < b.yMin : a.xMax > b.xMax;
    });
    QList<PlacedWord> out;
    for (const PlacedWord& letter : letters) {
        // Latin words and figures are left out of the result, so tests look those up in the
        // unjoined list.
        if (!containsArabic(letter.text)) {
            continue;
        }
        // A letter continues the word when its right edge meets the word's left edge within half a
        // point. The gap of a space is wider and starts a new word.
        if (!out.isEmpty() && std::abs(out.last().yMin - letter.yMin) < 0.5
            && std::abs(out.last().xMin - letter.xMax) < 0.5) {
            out.last().text += letter.text;
            // Only the left edge moves; xMax stays that of the first letter, so the joined word
            // spans from its rightmost to its leftmost letter.
            out.last().xMin = letter.xMin;
        } else {
            out.append(letter);
        }
    }
    return out;
}

// An exporter whose workbook cannot be encoded.
class FailingWorkbookExporter final : public ReportExporter {
protected:
    // Replaces only the encoding step, so everything before it runs as in a normal export and the
    // controller meets the failure where it would really occur.
    std::optional<QByteArray> encodeWorkbook(XlsxWriter&) const override { return std::nullopt; }
};

class ReportExporterTest : public test::ReportsScreenTest {
protected:
    // The tests compare English texts such as "Could not save" and "sent to the printer", so the
    // language is set before each one.
    void SetUp() override
    {
        ReportsScreenTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }
    QString pathIn(const QString& name) const { return m_dir.filePath(name); }

private:
    // GoogleTest creates a new fixture object for each test, so each one starts with an empty
    // folder, which is removed with the object. The count of files after a cancelled export relies
    // on that.
    QTemporaryDir m_dir;
};

TEST_F(ReportExporterTest, TheSpreadsheetHoldsTheDocumentsTextsInOrder)
{
    // A blank row separates heading, summary and table. Without a summary its blank row goes too,
    // leaving one blank row and not two; without rows the sheet ends at the column headers.
    const struct {
        const char* what;
        QList<ReportSummaryLine> summary;
        QList<ReportRow> rows;
        QList<QStringList> expected;
    } cases[] = {
        {"summary and rows", {{u"Net revenue"_s, u"$1,500.00"_s}, {u"Sales"_s, u"3"_s}},
            {{u"Huda"_s, u"2"_s, u"$1,000.00"_s}, {u"Unknown"_s, u"1"_s, u"$500.00"_s}},
            {{u"Sales — March 2025"_s}, {u"Sales · This month"_s}, {}, {u"Net revenue"_s, u"$1,500.00"_s},
                {u"Sales"_s, u"3"_s}, {}, {u"Cashier"_s, u"Sales"_s, u"Revenue"_s},
                {u"Huda"_s, u"2"_s, u"$1,000.00"_s}, {u"Unknown"_s, u"1"_s, u"$500.00"_s}}},
        {"no summary", {}, {{u"Huda"_s, u"2"_s, u"$1,000.00"_s}},
            {{u"Sales — March 2025"_s}, {u"Sales · This month"_s}, {},
                {u"Cashier"_s, u"Sales"_s, u"Revenue"_s}, {u"Huda"_s, u"2"_s, u"$1,000.00"_s}}},
        {"no rows", {{u"Sales"_s, u"0"_s}}, {},
            {{u"Sales — March 2025"_s}, {u"Sales · This month"_s}, {}, {u"Sales"_s, u"0"_s}, {},
                {u"Cashier"_s, u"Sales"_s, u"Revenue"_s}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The exporter and the document are temporaries that live until the end of this statement,
        // and await returns only when the task is done, so the coroutine does not outlast them.
        const QByteArray bytes = test::await(ReportExporter().buildExcel(fixedDocument(c.summary, c.rows)));
        const std::optional<Workbook> book = readWorkbook(bytes);
        if (!book) {
            GTEST_SKIP() << "python3-openpyxl is not installed";
        }
        // The single sheet is named after the document's title.
        EXPECT_EQ(book->sheets, QStringList{u"Sales — March 2025"_s});
        EXPECT_EQ(book->rows, c.expected);
        // Even "3" and "$1,500.00" must be text cells: the sheet carries the formatted strings of
        // the document, with no styles and no column widths.
        EXPECT_TRUE(book->allText);
        EXPECT_FALSE(book->styled);
        EXPECT_FALSE(book->widths);
    }
}

// Gives each row distinct texts: row 1 is "Cashier 1", "1", "$10.00" and row 80 is "Cashier 80",
// "80", "$800.00". A test can thus tell the first row from the last.
QList<ReportRow> numberedRows(int count)
{
    QList<ReportRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.append({u"Cashier %1"_s.arg(i), QString::number(i), u"$%1.00"_s.arg(i * 10)});
    }
    return rows;
}

TEST_F(ReportExporterTest, ThePdfIsLandscapeA4WithTheTableHeaderOnEveryPage)
{
    // Eighty rows are more than one landscape page holds, which the checks on repeated headers
    // need; the assertion on the page count below guards this.
    const ReportDocument doc = fixedDocument({{u"Net revenue"_s, u"$1,500.00"_s}}, numberedRows(80));
    test::PdfFile pdf;
    pdf.write(test::await(ReportExporter().buildPdf(doc)));
    const QString info = pdf.info();
    // A4 is 297 x 210 mm, which is 841.89 x 595.28 points; the pattern also accepts a height
    // rounded to 595.27.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+841\\.89 x 595\\.2[78]\\d* pts"_s)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(u"Title:\\s+Sales — March 2025\n"_s))) << info.toStdString();
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdf.text(page);
        EXPECT_EQ(text.count(u"Sales — March 2025"_s), 1)
            << "the heading on page 1, the running header after";
        EXPECT_TRUE(text.contains(u"Page %1 of %2"_s.arg(page).arg(pages)));
        const QList<PlacedWord> words = placedWords(pdf.path(), page);
        // The page count may also stand in the table as a figure, so the lowest and rightmost
        // match is taken, which is the one in the footer.
        const std::optional<PlacedWord> count = wordOf(words, QString::number(pages), true);
        ASSERT_TRUE(count);
        // The page has margins of 28 points, so the text should end at 841.89 - 28 = 813.89. The
        // tolerance of 1.5 allows for the space around the glyphs.
        EXPECT_NEAR(count->xMax, 841.89 - 28, 1.5) << "the page count at the right edge";
        // Matching is exact, so "revenue" in the summary line "Net revenue" is not taken for the
        // column header.
        const std::optional<PlacedWord> header = wordOf(words, u"Revenue"_s);
        ASSERT_TRUE(header) << "the header row on every page";
        if (page > 1) {
            const std::optional<PlacedWord> title = wordOf(words, u"March"_s);
            ASSERT_TRUE(title);
            EXPECT_LT(title->yMin, header->yMin) << "the title above the repeated header";
        }
    }
    EXPECT_FALSE(pdf.text(2).contains(u"Sales · This month"_s)) << "the subtitle on the first page only";
    // The last row standing on the last page shows that the table was carried through to its end.
    EXPECT_TRUE(pdf.text(pages).contains(u"Cashier 80"_s));
    for (const test::PdfFont& font : pdf.fonts()) {
        EXPECT_TRUE(font.embedded && font.subset) << font.name.toStdString();
    }

    // Left to right: text columns from the left edge, figures at the right of their cells.
    const QList<PlacedWord> first = placedWords(pdf.path(), 1);
    // The page width less both margins: 841.89 - 56 = 785.89 points.
    const qreal content = 841.89 - 56;
    ASSERT_TRUE(wordOf(first, u"Cashier"_s));
    // Text starts 5 points inside its cell, so the first column begins at 28 + 5 = 33.
    EXPECT_NEAR(wordOf(first, u"Cashier"_s)->xMin, 28 + 5, 1.5);
    ASSERT_TRUE(wordOf(first, u"$10.00"_s));
    // "$10.00" belongs to row 1 and so is on this page. Its right edge is expected 5 points before
    // the table's end: 28 + 785.89 - 5 = 808.89.
    EXPECT_NEAR(wordOf(first, u"$10.00"_s)->xMax, 28 + content - 5, 1.5);
    const std::optional<PlacedWord> header = wordOf(first, u"Revenue"_s);
    ASSERT_TRUE(header);
    // "Sales" also stands in the title and the subtitle, so the header is recognised by sharing
    // its line with "Revenue".
    const auto sales = std::find_if(first.cbegin(), first.cend(), [&header](const PlacedWord& w) {
        return w.text == u"Sales"_s && std::abs(w.yMin - header->yMin) < 1;
    });
    ASSERT_NE(sales, first.cend());
    // The first column takes 3 of 6 shares, so the second begins at the middle of the content: 28
    // + 392.95 + 5 = 425.95. The column is numeric, yet its header stays at the left; only the
    // figures below are set to the right.
    EXPECT_NEAR(sales->xMin, 28 + content * 3 / 6 + 5, 1.5) << "a header at the left of its cell";
}

TEST_F(ReportExporterTest, AnEmptyReportHasItsHeaderAndOneEmptyRow)
{
    // With neither summary nor rows the report must still produce one page with the column headers
    // and a footer, not an empty PDF.
    const ReportDocument doc = fixedDocument({}, {});
    test::PdfFile pdf;
    pdf.write(test::await(ReportExporter().buildPdf(doc)));
    EXPECT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.text(1);
    EXPECT_TRUE(text.contains(u"Cashier"_s));
    EXPECT_TRUE(text.contains(u"Page 1 of 1"_s));
}

TEST_F(ReportExporterTest, AnArabicReportRunsRightToLeft)
{
    // Arabic text cannot be drawn without such a font. The check also covers the end of the test,
    // where the result of loadPdfFont is dereferenced.
    if (!loadPdfFont()) {
        GTEST_SKIP() << "no font with Arabic letters";
    }
    // One Arabic and one Latin name in the same column show that the cells follow the direction of
    // the report and not that of their own text.
    ReportDocument doc = fixedDocument({{u"صافي الإيرادات"_s, u"$1,500.00"_s}},
        {{u"هدى"_s, u"2"_s, u"$1,000.00"_s}, {u"Huda"_s, u"1"_s, u"$5.00"_s}});
    doc.title = u"تقرير المبيعات"_s;
    doc.columns = {{u"الكاشير"_s, false, 3}, {u"العدد"_s, true, 1}, {u"الإيرادات"_s, true, 2}};
    test::PdfFile pdf;
    pdf.write(test::await(ReportExporter().buildPdf(doc)));
    // Both lists are needed: `words` has the joined Arabic words, `letters` still has the Latin
    // words and the figures.
    const QList<PlacedWord> letters = placedWords(pdf.path(), 1);
    const QList<PlacedWord> words = arabicWords(letters);
    const qreal right = 841.89 - 28;
    const qreal content = 841.89 - 56;
    const std::optional<PlacedWord> cashier = wordOf(words, u"الكاشير"_s);
    const std::optional<PlacedWord> count = wordOf(words, u"العدد"_s);
    const std::optional<PlacedWord> revenue = wordOf(words, u"الإيرادات"_s, true); // not the summary's
    ASSERT_TRUE(cashier && count && revenue);
    // The columns are mirrored: cashier at the right, then the count, then the revenue at the
    // left.
    EXPECT_GT(cashier->xMin, count->xMax) << "the first column at the right";
    EXPECT_GT(count->xMin, revenue->xMax);
    EXPECT_NEAR(cashier->xMax, right - 5, 1.5) << "an Arabic header at the right of its cell";
    ASSERT_TRUE(wordOf(words, u"هدى"_s));
    EXPECT_NEAR(wordOf(words, u"هدى"_s)->xMax, right - 5, 1.5);
    ASSERT_TRUE(wordOf(letters, u"Huda"_s));
    EXPECT_NEAR(wordOf(letters, u"Huda"_s)->xMax, right - 5, 1.5) << "every body cell at the right";
    ASSERT_TRUE(wordOf(letters, u"$5.00"_s));
    // The revenue column, with 2 of 6 shares, is now the leftmost. It ends at 28 + 261.96 =
    // 289.96, and its figures 5 points before that, at 284.96.
    EXPECT_NEAR(wordOf(letters, u"$5.00"_s)->xMax, 28 + content * 2 / 6 - 5, 1.5);
    ASSERT_TRUE(wordOf(words, u"المبيعات"_s)) << "the Arabic title reads back as Arabic";
    ASSERT_TRUE(wordOf(words, u"تقرير"_s));
    EXPECT_NEAR(wordOf(words, u"تقرير"_s)->xMax, right, 1.5) << "the title at the start of the line";
    ASSERT_TRUE(wordOf(words, u"صافي"_s));
    EXPECT_NEAR(wordOf(words, u"صافي"_s)->xMax, right, 1.5);
    // "1" is also the sales figure in Huda's row; the lowest and rightmost one is the page count
    // in the footer.
    ASSERT_TRUE(wordOf(letters, u"1"_s, true));
    EXPECT_NEAR(wordOf(letters, u"1"_s, true)->xMax, right, 1.5) << "the footer stays at the right edge";
    // Font names inside a PDF have no spaces, so they are removed from the family name. Searching
    // within the name allows for the prefix that marks a subset and for a style suffix.
    const QString loaded = loadPdfFont()->family().remove(u' ');
    bool arabicFace = false;
    for (const test::PdfFont& font : pdf.fonts()) {
        EXPECT_TRUE(font.embedded && font.subset) << font.name.toStdString();
        arabicFace = arabicFace || font.name.contains(loaded);
    }
    EXPECT_TRUE(arabicFace) << "the Arabic texts in the loaded font, " << loaded.toStdString();
}

TEST_F(ReportExporterTest, AWorkbookThatCannotBeEncodedIsReportedAndClearsTheFlag)
{
    ReportsController& c = openController();
    c.setExporter(std::make_shared<FailingWorkbookExporter>());
    // An answer is queued although no dialog should open: if one did, the export would have a path
    // to write to and the checks on the requests and the file would fail.
    dialogs().fileAnswers.enqueue(pathIn(u"never.xlsx"_s));
    run(c.exportReport(ReportExportFormat::excel));
    // The flag must be cleared on failure too; left set, it would make the controller ignore every
    // later export.
    EXPECT_FALSE(c.exporting.value());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.exportErrorTitle"_s));
    EXPECT_EQ(notifications().first().message, trKey(u"reports.excelEncodeFailed"_s));
    EXPECT_TRUE(dialogs().fileRequests.isEmpty()) << "the file is built before the dialog opens";
    EXPECT_FALSE(QFile::exists(pathIn(u"never.xlsx"_s)));
}

TEST_F(ReportExporterTest, SavedExportsSayInWhichFormat)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(QDateTime(kToday, QTime(9, 0)).toUTC(), tea, 1500, 600);
    ReportsController& c = openController();
    // Fixes the time that goes into the suggested name: 18 March 2026, 14:05:09 local time gives
    // 20260318_140509. The clock is set in UTC, while the name shows local time.
    clock().set(QDateTime(kToday, QTime(14, 5, 9)).toUTC());
    const struct {
        ReportExportFormat format;
        const char* extension;
        const char* formatKey;
        // The first bytes tell the formats apart: an xlsx workbook is a zip archive and starts
        // with "PK", a PDF with "%PDF-".
        QByteArray magic;
    } cases[] = {
        {ReportExportFormat::pdf, "pdf", "reports.formatPdf", "%PDF-"},
        {ReportExportFormat::excel, "xlsx", "reports.formatExcel", "PK"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.extension);
        // Both formats run on the same controller and dialogs, so the records of the previous
        // round are cleared to let the counts of one hold.
        clearNotifications();
        dialogs().fileRequests.clear();
        const QString path = pathIn(u"sales."_s + QString::fromUtf8(k.extension));
        dialogs().fileAnswers.enqueue(path);
        run(c.exportReport(k.format));
        ASSERT_EQ(dialogs().fileRequests.size(), 1);
        const FileRequest& asked = dialogs().fileRequests.first();
        EXPECT_EQ(
            asked.title, trKey(u"reports.saveDialog"_s, {{u"title"_s, trKey(u"reports.docSalesReport"_s)}}));
        EXPECT_EQ(asked.suggestedName, u"sales_report_20260318_140509."_s + QString::fromUtf8(k.extension));
        EXPECT_TRUE(asked.filter.contains(u"*."_s + QString::fromUtf8(k.extension)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(k.magic));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(notifications().first().kind, NotificationKind::success);
        // The key reports.errorTitle heads the success messages as well; failed exports use
        // reports.exportErrorTitle.
        EXPECT_EQ(notifications().first().title, trKey(u"reports.errorTitle"_s));
        EXPECT_EQ(notifications().first().message,
            trKey(u"reports.exported"_s, {{u"format"_s, trKey(QString::fromUtf8(k.formatKey))}}));
        EXPECT_FALSE(c.exporting.value());
    }

    // Cancelled: nothing written, nothing said.
    clearNotifications();
    // Both queued answers were used up in the loop, so this dialog counts as cancelled. The folder
    // still holds just the PDF and the workbook saved before.
    run(c.exportReport(ReportExportFormat::excel));
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(QDir(pathIn(QString())).entryList(QDir::Files).size(), 2);
}

TEST_F(ReportExporterTest, PrintingSaysSoOnlyWhenItPrinted)
{
    ReportsController& c = openController();
    clock().set(QDateTime(kToday, QTime(9, 1, 2)).toUTC());
    // No print answer is queued, so the dialog is cancelled. The job is recorded all the same,
    // under the name a saved file would get but without an extension.
    run(c.exportReport(ReportExportFormat::print));
    EXPECT_TRUE(notifications().isEmpty()) << "a cancelled print dialog";
    ASSERT_EQ(dialogs().printJobs.size(), 1);
    EXPECT_EQ(dialogs().printJobs.first(), u"sales_report_20260318_090102"_s);

    dialogs().printAnswers.enqueue(true);
    run(c.exportReport(ReportExportFormat::print));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.errorTitle"_s));
    EXPECT_EQ(notifications().first().message, u"\"Sales report\" sent to the printer"_s);
    // One document after two print requests: the cancelled one never reached the printer. What is
    // sent is the PDF itself.
    ASSERT_EQ(dialogs().printedDocuments.size(), 1);
    EXPECT_TRUE(dialogs().printedDocuments.first().startsWith("%PDF-"));
}

TEST_F(ReportExporterTest, ASecondRequestWhileOneRunsIsIgnored)
{
    ReportsController& c = openController();
    // Two answers are ready, so a second export that did get through would find a path and leave
    // second.xlsx behind as proof.
    dialogs().fileAnswers.enqueue(pathIn(u"first.xlsx"_s));
    dialogs().fileAnswers.enqueue(pathIn(u"second.xlsx"_s));
    {
        test::DatabaseGate gate; // holds the export's rows
        // Started detached because the gate keeps the export from finishing; waiting for it inside
        // this block would never end. The gate opens at the closing brace, and only then can
        // settle() run the export to its end.
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::excel));
        // The flag is already set when the call returns to the test, before any rows have been
        // read, so there is no gap in which a second request could slip through.
        EXPECT_TRUE(c.exporting.value());
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::excel));
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::pdf));
    }
    settle();
    EXPECT_FALSE(c.exporting.value());
    // Neither the repeated Excel request nor the PDF request opened a dialog, so the format makes
    // no difference and the second answer stays in the queue.
    EXPECT_EQ(dialogs().fileRequests.size(), 1);
    EXPECT_TRUE(QFile::exists(pathIn(u"first.xlsx"_s)));
    EXPECT_FALSE(QFile::exists(pathIn(u"second.xlsx"_s)));
    EXPECT_EQ(notifications().size(), 1);
}

TEST_F(ReportExporterTest, AFailedWriteLeavesTheEarlierFileWhole)
{
    ReportsController& c = openController();
    // A file whose folder is gone cannot be written; one in a folder that is a file neither.
    const QString blocker = pathIn(u"blocker"_s);
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.write("earlier");
    block.close();
    // The chosen path treats an ordinary file as a folder, so opening the target fails whatever
    // rights the user running the test has.
    dialogs().fileAnswers.enqueue(blocker + u"/report.xlsx"_s);
    run(c.exportReport(ReportExportFormat::excel));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().kind, NotificationKind::error);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.exportErrorTitle"_s));
    // Only the start of the message is compared, as the text after it can vary with the reason for
    // the failure.
    EXPECT_TRUE(notifications().first().message.startsWith(u"Could not save"_s));
    EXPECT_FALSE(c.exporting.value());
    // The same QFile can be opened again because it was closed after writing. Its content must be
    // untouched by the failed export.
    ASSERT_TRUE(block.open(QIODevice::ReadOnly));
    EXPECT_EQ(block.readAll(), QByteArray("earlier"));
}

} // namespace
} // namespace zavod
