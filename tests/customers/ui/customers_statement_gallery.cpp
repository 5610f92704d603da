/*
 * Draws three things from one customer whose texts are in the language of the run. The statement
 * dialog needs nothing but the customer, the history dialog reads sales that are first stored in
 * the database, and the PDF is built from an input filled in by hand, with no stored entries
 * behind it. The history dialog loads in the background, so the test waits for its data before
 * each step that depends on it. The dialogs are closed again before the next part starts.
 */
#include "core/async.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "customers/customer_history_controller.h"
#include "customers/customer_statement_pdf.h"
#include "customers/statement_pdf_tools.h"
#include "customers/ui/customer_history_dialog.h"
#include "customers/ui/customer_sale_row.h"
#include "customers/ui/customer_statement_dialog.h"
#include "customers_ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

// Pictures of the statement dialog, the purchase history dialog and the first page of a rendered
// statement, in English and Arabic, written to /tmp/zavod_statement/. A program of its own, built
// with the suites but not run by CTest: build/dev/tests/customers/ui/customers_statement_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_statement"_s;

class StatementGallery : public test::CustomersUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        CustomersUiTest::SetUp();
        QDir().mkpath(kFolder);
        // Has to follow the base set-up, which switches the look to English.
        test::useLook(ThemeBrightness::light, language());
        test::drainEvents();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }
    bool arabic() const { return language() == u"ar"_s; }

    void save(const QString& name)
    {
        test::drainEvents();
        // The window keeps the fixture's one size, so name and language are enough to tell the
        // pictures apart.
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    Customer makeCustomer()
    {
        const QString name = arabic()
            ? u"\u0639\u0644\u064A \u062D\u0633\u0646 \u0627\u0644\u062E\u0637\u064A\u0628"_s
            : u"Ali Hassan"_s;
        Customer customer = addCustomer(name, u"07901234567"_s, 50000);
        // addCustomer is given the name, phone and limit; the address and notes are added by an
        // update, and the stored customer is read back with them.
        Customer edited = customer;
        edited.address = arabic()
            ? u"\u0634\u0627\u0631\u0639 \u0627\u0644\u062D\u062F\u064A\u0642\u0629 12"_s
            : u"12 Garden Street, Amman"_s;
        edited.notes = arabic()
            ? u"\u064A\u0641\u0636\u0644 \u0627\u0644\u062A\u0648\u0635\u064A\u0644 \u0645\u0633\u0627\u0621\u064B"_s
            : u"Prefers evening delivery"_s;
        test::await(customers.update(edited));
        return stored(customer.id);
    }
};

TEST_P(StatementGallery, Pictures)
{
    const Customer customer = makeCustomer();

    auto* statement = new CustomerStatementDialog(&controller(), customer, window());
    // The qualified name picks Qt's own open, which shows the dialog and returns without waiting
    // for it to close.
    statement->QDialog::open();
    save(u"01_statement_dialog"_s);
    statement->reject();
    delete statement;

    // Both arrays are indexed with i % 4, so type and status go in step: deliveries are completed,
    // takeaways cancelled, and sales without a type returned.
    const QString types[] = {u"delivery"_s, u"dine_in"_s, u"takeaway"_s, QString()};
    const QString statuses[] = {u"completed"_s, u"partially_returned"_s, u"cancelled"_s, u"returned"_s};
    // A page of the history holds 20 sales, so 23 leave three for a second page.
    for (int i = 0; i < 23; ++i) {
        const QString type = types[i % 4];
        // One line with a size and an add-on, and one with neither but with a fractional quantity,
        // to show both shapes of a line.
        QList<SaleLine> lines{
            {arabic() ? u"\u0644\u0627\u062A\u064A\u0647"_s : u"Latte"_s,
                arabic() ? u"\u0643\u0628\u064A\u0631"_s : u"Large"_s, 2, 350,
                {arabic() ? u"\u062D\u0644\u064A\u0628 \u0634\u0648\u0641\u0627\u0646"_s : u"Oat milk"_s}},
            {arabic() ? u"\u0643\u0631\u0648\u0627\u0633\u0648\u0646"_s : u"Croissant"_s, QString(), 1.5,
                200}};
        // Sales are 5400 seconds, or 90 minutes, apart, so the last (i = 22) is 33 hours after the
        // first. The empty type is passed on as no type at all.
        addSale(customer.id, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC).addSecs(i * 5400),
            statuses[i % 4], type.isEmpty() ? std::nullopt : std::optional(type), lines);
    }
    runDetached(u"gallery.showCustomerHistory"_s, showCustomerHistory(customer, window()));
    // The call above does not wait, so the controller may not be registered yet; the null check
    // comes first, then the loading flag, then the dialog itself.
    ASSERT_TRUE(test::waitFor([this] {
        auto* history = services().find<CustomerHistoryController>();
        return history && !history->loading.value() && openDialog<CustomerHistoryDialog>();
    }));
    test::drainEvents();
    QPointer<CustomerHistoryDialog> history = openDialog<CustomerHistoryDialog>();
    history->rows()[0]->toggle();
    // The lines of the row arrive after the toggle. Without this wait the picture could show the
    // row before they are there.
    ASSERT_TRUE(test::waitFor([&] { return !history->rows()[0]->lineTitles().isEmpty(); }));
    save(u"02_history_unfolded"_s);
    history->reject();
    test::drainEvents();

    // The rendered first page of a statement of 30 entries.
    CustomerStatementInput input;
    input.customer = customer;
    input.from = QDateTime(QDate(2026, 11, 1), QTime(0, 0), Qt::LocalTime);
    input.to = QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::LocalTime);
    input.opening = 12000;
    // Running balance, kept so that the entries add up: 12000 becomes 12900, 13845 and 14835 with
    // the first three charges, then 12305 after the payment of 2530. The last value, 29000, is the
    // closing balance.
    qint64 balance = input.opening;
    for (int i = 0; i < 30; ++i) {
        CustomerTransaction e;
        e.type = i % 4 == 3 ? u"payment"_s : u"credit_sale"_s;
        e.amount = i % 4 == 3 ? -(2500 + i * 10) : 900 + i * 45;
        balance += e.amount;
        e.balanceAfter = balance;
        e.referenceType = u"sale"_s;
        e.referenceId = u"INV-202611%1"_s.arg(i + 1, 2, 10, QChar(u'0'));
        // Six of the 30 entries (i = 0, 5, 10, 15, 20, 25) carry a note, so the page has rows with
        // and without one.
        if (i % 5 == 0) {
            e.notes
                = arabic() ? u"\u062F\u0641\u0639\u0629 \u0646\u0642\u062F\u064A\u0629"_s : u"Paid in cash"_s;
        }
        // Ten hours into the period plus one day for each entry, which keeps the last one (i = 29)
        // well before input.to.
        e.createdAt = input.from.addSecs(3600 * 10 + i * 86400).toUTC();
        input.entries.append(e);
    }
    input.closing = balance;
    input.storeName = arabic() ? u"\u0645\u062A\u062C\u0631 \u0627\u0644\u0632\u0627\u0648\u064A\u0629"_s
                               : u"Corner Shop"_s;
    input.storeAddress
        = arabic() ? u"\u0634\u0627\u0631\u0639 \u0627\u0644\u0633\u0648\u0642 5"_s : u"5 Market Road"_s;
    input.storePhone = u"06 555 1234"_s;
    input.userName = arabic() ? u"\u0645\u0646\u0649"_s : u"Mona Said"_s;
    input.madeAt = QDateTime::currentDateTimeUtc();
    // The reading direction is part of the input and is set here to match the language of the
    // texts.
    input.direction = arabic() ? Qt::RightToLeft : Qt::LeftToRight;
    test::PdfFile pdf;
    // The path is set first, then the file is written, and only then can its first page be
    // rendered.
    pdf.use(kFolder + u"/statement_"_s + language() + u".pdf"_s);
    pdf.write(buildCustomerStatementPdf(input));
    pdf.renderFirstPage(kFolder + u"/03_statement_page1_"_s + language());
}

INSTANTIATE_TEST_SUITE_P(Looks, StatementGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
