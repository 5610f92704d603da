#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "reports_screen/report_exporter.h"
#include "reports_screen_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// The sales report of a month with cashiers, in English and Arabic, as PDF and as pictures of
// its first two pages, written to /tmp/zavod_reports/ for a person to look at. A program of its
// own, built with the suites but not run by CTest: build/asan/tests/reports_screen/reports_pdf_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_reports"_s;

class ReportsPdfGallery : public test::ReportsScreenTest,
                          public ::testing::WithParamInterface<const char*> { };

TEST_P(ReportsPdfGallery, SalesReport)
{
    const QString language = QString::fromLatin1(GetParam());
    AppTranslations::instance().setCurrentLanguage(language);
    QDir().mkpath(kFolder);
    const QString tea = addProduct(u"Tea"_s, 40);
    const QStringList names{u"Huda Saleh"_s, u"هدى صالح"_s, u"Omar"_s, u"عمر الخطيب"_s, u"Sam"_s};
    for (int i = 0; i < 70; ++i) {
        const QString cashier
            = addCashier(u"cashier%1"_s.arg(i), names.at(i % names.size()) + u" "_s + QString::number(i));
        test::FixtureSale sale = this->sale(QDateTime(QDate(2026, 3, 1 + i % 17), QTime(12, 0)).toUTC(),
            u"completed"_s, {line(tea, 1 + i % 3, 1000 + 37 * i, 400)});
        sale.userId = cashier;
        test::ShopHistory history;
        history.sales.append(sale);
        write(history);
    }
    ReportsController& c = openController();
    test::PdfFile pdf;
    pdf.write(test::await(ReportExporter().buildPdf(c.buildDocument())));
    const QString base = kFolder + u"/sales_"_s + language;
    QFile::remove(base + u".pdf"_s);
    ASSERT_TRUE(QFile::copy(pdf.path(), base + u".pdf"_s));
    QProcess render;
    render.start(u"pdftoppm"_s,
        {u"-png"_s, u"-r"_s, u"70"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s, base + u".pdf"_s, base});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportsPdfGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
