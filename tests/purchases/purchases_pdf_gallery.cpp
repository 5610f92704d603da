/*
 * Renders one invented purchase as two documents, partly paid and then cancelled, once per
 * language. The set-up creates the output folder and switches the application language, pick()
 * chooses the matching sample text, and save() writes the results. The page content is there to be
 * looked at: the checks only cover that the files could be written and rendered.
 */
#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "purchases/purchase_pdf.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The first pages of purchase documents, rendered as a viewer shows them, in English and Arabic,
// written to /tmp/zavod_purchases/. A program of its own, built with the suites but not run by
// CTest: build/asan/tests/purchases/purchases_pdf_gallery.

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_purchases"_s;

class PurchasesPdfGallery : public test::TempHomeTest, public ::testing::WithParamInterface<const char*> {
public:
    PurchasesPdfGallery()
        : TempHomeTest(StartingDatabase::none)
    {
    }

    void SetUp() override
    {
        TempHomeTest::SetUp();
        QDir().mkpath(kFolder);
        AppTranslations::instance().setCurrentLanguage(language());
    }
    void TearDown() override
    {
        // The language belongs to a shared instance that outlives the test, so it is set back to
        // English before the base class cleans up.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        TempHomeTest::TearDown();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }
    bool arabic() const { return language() == u"ar"_s; }
    QString pick(const QString& english, const QString& arabicText) const
    {
        return arabic() ? arabicText : english;
    }

    // Writes the PDF and its first page as a PNG beside it.
    void save(const QString& name, const QByteArray& pdf)
    {
        // The language is part of the name, as in 01_purchase_partly_paid_ar, so the two runs do
        // not overwrite each other.
        const QString base = kFolder + u'/' + name + u'_' + language();
        test::PdfFile file;
        file.write(pdf);
        // QFile::copy() does not overwrite an existing file, so without this a second run would
        // fail on the files of the first.
        QFile::remove(base + u".pdf"_s);
        // A failure here leaves only save(). The test itself goes on to the next document.
        ASSERT_TRUE(QFile::copy(file.path(), base + u".pdf"_s));
        EXPECT_FALSE(file.renderFirstPage(base, 110).isEmpty());
    }
};

TEST_P(PurchasesPdfGallery, PurchaseDocuments)
{
    QHash<QString, QString> products{
        {u"tea"_s, pick(u"Green tea 500 g"_s, u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631 500 \u063A"_s)},
        {u"sugar"_s, pick(u"White sugar"_s, u"\u0633\u0643\u0631 \u0623\u0628\u064A\u0636"_s)},
        {u"cups"_s,
            pick(u"Paper cups"_s, u"\u0623\u0643\u0648\u0627\u0628 \u0648\u0631\u0642\u064A\u0629"_s)}};
    QList<PurchaseItem> lines;
    const QString ids[] = {u"tea"_s, u"sugar"_s, u"cups"_s};
    // Six lines go twice through the three products, with quantities of 12 and 2.5 in turn, and
    // only the fourth line names a variant.
    for (int i = 0; i < 6; ++i) {
        PurchaseItem line;
        line.productId = ids[i % 3];
        line.qty = i % 2 == 0 ? 12 : 2.5;
        line.unitCost = 1250 + i * 175;
        // Rounds halves away from zero: the second line is 2.5 × 1425 = 3562.5 and becomes 3563.
        line.lineTotal = static_cast<qint64>(std::llround(line.qty * static_cast<double>(line.unitCost)));
        if (i == 3) {
            line.variantName = pick(u"Large"_s, u"\u0643\u0628\u064A\u0631"_s);
        }
        lines.append(line);
    }
    Purchase purchase;
    purchase.purchaseNo = u"PUR-20261217-0007"_s;
    purchase.supplierId = u"s1"_s;
    purchase.invoiceRef = u"FF-2291"_s;
    for (const PurchaseItem& line : lines) {
        purchase.subtotal += line.lineTotal;
    }
    purchase.discountAmount = 1500;
    // The lines add up to 70914, so the total is 69414. With 20000 paid, 49414 is still open.
    purchase.total = purchase.subtotal - purchase.discountAmount;
    purchase.paidAmount = 20000;
    purchase.notes = pick(u"Deliver to the back door before 10:00."_s,
        u"\u0627\u0644\u062A\u0633\u0644\u064A\u0645 \u0639\u0646\u062F \u0627\u0644\u0628\u0627\u0628 \u0627\u0644\u062E\u0644\u0641\u064A"_s);
    purchase.receivedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 30), Qt::LocalTime).toUTC();
    const PurchasePdfParty store{
        pick(u"Corner Shop"_s, u"\u0645\u062A\u062C\u0631 \u0627\u0644\u0632\u0627\u0648\u064A\u0629"_s),
        pick(u"5 Market Road"_s, u"\u0634\u0627\u0631\u0639 \u0627\u0644\u0633\u0648\u0642 5"_s),
        u"06 555 1234"_s};
    const PurchasePdfParty supplier{
        pick(u"Fresh Farms Ltd"_s,
            u"\u0645\u0632\u0627\u0631\u0639 \u0627\u0644\u0646\u0636\u0627\u0631\u0629"_s),
        pick(u"9 Orchard Lane"_s, u"\u0637\u0631\u064A\u0642 \u0627\u0644\u0628\u0633\u062A\u0627\u0646 9"_s),
        u"0790 123 4567"_s};
    save(u"01_purchase_partly_paid"_s, buildPurchasePdf(lines, products, purchase, store, supplier));

    // The same purchase is reused, so its number, date, lines and subtotal carry over. The
    // discount, payment, notes and reference must be reset by hand, and the total set again
    // without the discount.
    purchase.status = u"cancelled"_s;
    purchase.discountAmount = 0;
    purchase.total = purchase.subtotal;
    purchase.paidAmount = 0;
    purchase.notes.reset();
    purchase.invoiceRef.reset();
    save(u"02_purchase_cancelled"_s, buildPurchasePdf(lines, products, purchase, store, supplier));
}

INSTANTIATE_TEST_SUITE_P(Languages, PurchasesPdfGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
