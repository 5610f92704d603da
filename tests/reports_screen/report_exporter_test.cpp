#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/xlsx_writer.h"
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

struct Workbook {
    QStringList sheets;
    QList<QStringList> rows; // an empty cell as ""
    bool allText = true;
    bool styled = false;
    bool widths = false;
};

std::optional<Workbook> readWorkbook(const QByteArray& bytes)
{
    QProcess probe;
    probe.start(kPython, {u"-c"_s, u"import openpyxl"_s});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        return std::nullopt;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.xlsx"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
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
            const QJsonArray pair = cell.toArray();
            out.allText = out.allText && pair.at(0).isString() && pair.at(1).toString() == u"s"_s;
            cells << pair.at(0).toString();
        }
        out.rows.append(cells);
    }
    out.styled = json[u"styled"_s].toBool();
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
    doc.columns = {{u"Cashier"_s, false, 3}, {u"Sales"_s, true, 1}, {u"Revenue"_s, true, 2}};
    doc.rows = [rows](int page) -> QCoro::Task<ReportRowPage> {
        return [](QList<ReportRow> all, int number) -> QCoro::Task<ReportRowPage> {
            co_return singlePageRowTexts(
                all, [](const ReportRow& r) { return r; }, number);
        }(rows, page);
    };
    return doc;
}

// An exporter whose workbook cannot be encoded.
class FailingWorkbookExporter final : public ReportExporter {
protected:
    std::optional<QByteArray> encodeWorkbook(XlsxWriter&) const override { return std::nullopt; }
};

class ReportExporterTest : public test::ReportsScreenTest {
protected:
    void SetUp() override
    {
        ReportsScreenTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }
    QString pathIn(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(ReportExporterTest, TheSpreadsheetHoldsTheDocumentsTextsInOrder)
{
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
        const QByteArray bytes = test::await(ReportExporter().buildExcel(fixedDocument(c.summary, c.rows)));
        const std::optional<Workbook> book = readWorkbook(bytes);
        if (!book) {
            GTEST_SKIP() << "python3-openpyxl is not installed";
        }
        EXPECT_EQ(book->sheets, QStringList{u"Sales — March 2025"_s});
        EXPECT_EQ(book->rows, c.expected);
        EXPECT_TRUE(book->allText);
        EXPECT_FALSE(book->styled);
        EXPECT_FALSE(book->widths);
    }
}

TEST_F(ReportExporterTest, AWorkbookThatCannotBeEncodedIsReportedAndClearsTheFlag)
{
    ReportsController& c = openController();
    c.setExporter(std::make_shared<FailingWorkbookExporter>());
    dialogs().fileAnswers.enqueue(pathIn(u"never.xlsx"_s));
    run(c.exportReport(ReportExportFormat::excel));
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
    clock().set(QDateTime(kToday, QTime(14, 5, 9)).toUTC());
    const struct {
        ReportExportFormat format;
        const char* extension;
        const char* formatKey;
        QByteArray magic;
    } cases[] = {
        {ReportExportFormat::pdf, "pdf", "reports.formatPdf", "%PDF-"},
        {ReportExportFormat::excel, "xlsx", "reports.formatExcel", "PK"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.extension);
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
        EXPECT_EQ(notifications().first().title, trKey(u"reports.errorTitle"_s));
        EXPECT_EQ(notifications().first().message,
            trKey(u"reports.exported"_s, {{u"format"_s, trKey(QString::fromUtf8(k.formatKey))}}));
        EXPECT_FALSE(c.exporting.value());
    }

    // Cancelled: nothing written, nothing said.
    clearNotifications();
    run(c.exportReport(ReportExportFormat::excel));
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(QDir(pathIn(QString())).entryList(QDir::Files).size(), 2);
}

TEST_F(ReportExporterTest, PrintingSaysSoOnlyWhenItPrinted)
{
    ReportsController& c = openController();
    clock().set(QDateTime(kToday, QTime(9, 1, 2)).toUTC());
    run(c.exportReport(ReportExportFormat::print));
    EXPECT_TRUE(notifications().isEmpty()) << "a cancelled print dialog";
    ASSERT_EQ(dialogs().printJobs.size(), 1);
    EXPECT_EQ(dialogs().printJobs.first(), u"sales_report_20260318_090102"_s);

    dialogs().printAnswers.enqueue(true);
    run(c.exportReport(ReportExportFormat::print));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.errorTitle"_s));
    EXPECT_EQ(notifications().first().message, u"\"Sales report\" sent to the printer"_s);
    ASSERT_EQ(dialogs().printedDocuments.size(), 1);
    EXPECT_TRUE(dialogs().printedDocuments.first().startsWith("%PDF-"));
}

TEST_F(ReportExporterTest, ASecondRequestWhileOneRunsIsIgnored)
{
    ReportsController& c = openController();
    dialogs().fileAnswers.enqueue(pathIn(u"first.xlsx"_s));
    dialogs().fileAnswers.enqueue(pathIn(u"second.xlsx"_s));
    {
        test::DatabaseGate gate; // holds the export's rows
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::excel));
        EXPECT_TRUE(c.exporting.value());
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::excel));
        runDetached(u"test"_s, c.exportReport(ReportExportFormat::pdf));
    }
    settle();
    EXPECT_FALSE(c.exporting.value());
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
    dialogs().fileAnswers.enqueue(blocker + u"/report.xlsx"_s);
    run(c.exportReport(ReportExportFormat::excel));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().kind, NotificationKind::error);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.exportErrorTitle"_s));
    EXPECT_TRUE(notifications().first().message.startsWith(u"Could not save"_s));
    EXPECT_FALSE(c.exporting.value());
    ASSERT_TRUE(block.open(QIODevice::ReadOnly));
    EXPECT_EQ(block.readAll(), QByteArray("earlier"));
}

} // namespace
} // namespace zavod
