/*
 * Checks that printing offers an A4 layout to a printer chooser first, then has the PDF built for
 * that layout and prints its pages. `RecordingPrinterSink` takes the chooser's place: it notes
 * what it was offered, points the printer at a file and gives a fixed answer. The tests pass a
 * builder to `printPdfDocument`, wait for the result and inspect the file. A refusal stops
 * everything before the builder runs, and failures come back as exceptions.
 */
#include "core/errors.h"
#include "core/ui/pdf_printing.h"
#include "support/ui/ui_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtPdf/QPdfDocument>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// An inch is 2.54 cm or 72 points, so 2 / 2.54 × 72 gives about 56.693.
constexpr qreal kTwoCentimetresInPoints = 56.69291338582677;

// Stands in for the print dialog: records what it was offered and "prints" to a PDF file.
class RecordingPrinterSink final : public PrinterSink {
public:
    RecordingPrinterSink(bool accept, QString outputFile)
        : m_accept(accept)
        , m_outputFile(std::move(outputFile))
    {
    }

    QCoro::Task<bool> choosePrinter(QPrinter* printer) override
    {
        offered = printer->pageLayout();
        jobName = printer->docName();
        ++calls;
        // A name ending in .pdf switches QPrinter to PDF output, so no real printer is needed. It
        // is set even when the answer will be a refusal.
        printer->setOutputFileName(m_outputFile);
        co_return m_accept;
    }

    QPageLayout offered;
    QString jobName;
    int calls = 0;

private:
    bool m_accept;
    QString m_outputFile;
};

QByteArray twoPagePdf(const QPageLayout& layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before the buffer is read, because
        // the PDF is completed when painting ends.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), u"Z report"_s);
        writer.newPage();
        painter.drawText(QPointF(100, 100), u"Page two"_s);
    }
    return buffer.data();
}

void expectA4WithTwoCentimetreMargins(const QPageLayout& layout)
{
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    for (qreal side : {margins.left(), margins.top(), margins.right(), margins.bottom()}) {
        EXPECT_NEAR(side, kTwoCentimetresInPoints, 1e-6);
    }
}

class PrintPdfTest : public test::UiTest {
protected:
    QString outputFile() const { return m_dir.filePath(u"printed.pdf"_s); }

    // Each test has its own directory, removed with the fixture, so no output file is left over
    // from another test.
    QTemporaryDir m_dir;
};

TEST_F(PrintPdfTest, OffersA4WithTwoCentimetreMarginsAndPrintsEveryPage)
{
    auto sink = std::make_shared<RecordingPrinterSink>(true, outputFile());
    QPageLayout built;
    const bool printed = test::await(printPdfDocument(
        u"Sales report"_s,
        [&built](const QPageLayout& layout) {
            built = layout;
            return twoPagePdf(layout);
        },
        sink));

    EXPECT_TRUE(printed);
    EXPECT_EQ(sink->jobName, u"Sales report"_s);
    expectA4WithTwoCentimetreMargins(sink->offered);
    // The builder must get the same page as the printer was offered, or the pages would be laid
    // out for other margins than they are printed with.
    expectA4WithTwoCentimetreMargins(built);

    QPdfDocument output;
    ASSERT_EQ(output.load(outputFile()), QPdfDocument::Error::None);
    ASSERT_EQ(output.pageCount(), 2);
    const QSizeF page = output.pagePointSize(0);
    // A4 is 210 by 297 mm, which is 595.28 by 841.89 points; the tolerance of one point allows for
    // rounding in the file.
    EXPECT_NEAR(page.width(), 595.28, 1.0);
    EXPECT_NEAR(page.height(), 841.89, 1.0);
}

TEST_F(PrintPdfTest, CancelledDialogBuildsAndPrintsNothing)
{
    auto sink = std::make_shared<RecordingPrinterSink>(false, outputFile());
    int builds = 0;
    const bool printed = test::await(printPdfDocument(
        u"Receipt"_s,
        [&builds](const QPageLayout& layout) {
            ++builds;
            return twoPagePdf(layout);
        },
        sink));
    EXPECT_FALSE(printed);
    EXPECT_EQ(sink->calls, 1);
    EXPECT_EQ(builds, 0);
    // The sink did set this file name on the printer, so a missing file shows that painting never
    // began.
    EXPECT_FALSE(QFile::exists(outputFile()));
}

TEST_F(PrintPdfTest, FailuresReachTheCaller)
{
    auto sink = std::make_shared<RecordingPrinterSink>(true, outputFile());
    // The builder succeeds here, but its bytes cannot be read as a PDF, and that surfaces as an
    // AppException.
    EXPECT_THROW(test::await(printPdfDocument(
                     u"Broken"_s, [](const QPageLayout&) { return QByteArray("not a pdf"); }, sink)),
        AppException);
    // An exception from the builder itself arrives with its own type, so the caller can still tell
    // why there was nothing to print.
    EXPECT_THROW(
        test::await(printPdfDocument(
            u"Failing"_s,
            [](const QPageLayout&) -> QByteArray { throw ValidationException(u"No sales in this period"_s); },
            sink)),
        ValidationException);
}

} // namespace
} // namespace zavod
