/*
 * Tests the customer search behind the sales filter dialog: which customers it lists, and what
 * happens when answers arrive late. The searches run through the invoices controller against a
 * database of 26 customers. For the timing tests the source holds chosen queries at a gate, so a
 * test can type again or close the dialog before letting the old answer through.
 */
#include "sales/customer_filter_dialog_state.h"
#include "sales_history_fixture.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

class CustomerFilterStateTest : public SalesHistoryTest {
public:
    void SetUp() override
    {
        SalesHistoryTest::SetUp();
        // 25 active customers named out of order, and one that is no longer active.
        for (int i = 25; i >= 1; --i) {
            // Added from 25 down to 1, so insertion order cannot pass for name order. The phone
            // holds the number times 1111 in eight digits: customer 2 gets 0700002222.
            addCustomer(
                u"Customer %1"_s.arg(i, 2, 10, QChar(u'0')), u"07%1"_s.arg(i * 1111, 8, 10, QChar(u'0')));
        }
        // Would come first by name, so it could not go unnoticed if inactive customers were
        // listed.
        const Customer gone = addCustomer(u"Aaron Gone"_s, u"0799"_s);
        await(CustomerRepository().deactivate(gone.id));
        InvoicesController* invoices = &controller().invoiceTab;
        state = std::make_unique<CustomerFilterDialogState>(
            *invoices, [invoices](QString text) { return invoices->searchCustomers(std::move(text)); });
    }

    QStringList names() const
    {
        QStringList found;
        for (const Customer& customer : state->results.value()) {
            found << customer.name;
        }
        return found;
    }

    std::unique_ptr<CustomerFilterDialogState> state;
};

TEST_F(CustomerFilterStateTest, ListsTheFirstTwentyActiveCustomersByNameAndFindsByNameOrPhonePrefix)
{
    run(state->search(QString()));
    ASSERT_EQ(names().size(), 20);
    EXPECT_EQ(names().first(), u"Customer 01"_s);
    EXPECT_EQ(names().last(), u"Customer 20"_s);
    EXPECT_FALSE(state->searching.value());

    struct Case {
        QString text;
        QStringList expected;
    };
    // The leading space and the letter case are ignored. "Customer 02" does not match " customer
    // 2", since the prefix has to fit from the first letter.
    const Case cases[] = {
        {u"0700002222"_s, {u"Customer 02"_s}},
        {u" customer 2"_s,
            {u"Customer 20"_s, u"Customer 21"_s, u"Customer 22"_s, u"Customer 23"_s, u"Customer 24"_s,
                u"Customer 25"_s}},
        {u"0799"_s, {}},
        {u"Aaron"_s, {}},
    };
    for (const Case& c : cases) {
        run(state->search(c.text));
        EXPECT_EQ(names(), c.expected) << c.text.toStdString();
    }
}

TEST_F(CustomerFilterStateTest, AnAnswerAfterANewerKeystrokeIsDropped)
{
    source().holdCustomers = [](const std::optional<QString>& search) { return search == u"Customer 1"_s; };
    QCoro::Task<> older = state->search(u"Customer 1"_s);
    // The older search must really be waiting at the gate before the newer one starts, or nothing
    // would be overtaken.
    ASSERT_TRUE(waitFor([this] { return source().gate.waiting() == 1; }));
    run(state->search(u"Customer 25"_s));
    EXPECT_EQ(names(), QStringList{u"Customer 25"_s});
    // The newer answer is already shown, but the flag stays set until the held search has come
    // back too.
    EXPECT_TRUE(state->searching.value());

    source().gate.open();
    run(std::move(older));
    EXPECT_EQ(names(), QStringList{u"Customer 25"_s});
    EXPECT_FALSE(state->searching.value());
}

TEST_F(CustomerFilterStateTest, AnAnswerAfterTheDialogClosedIsDropped)
{
    source().holdCustomers = [](const std::optional<QString>&) { return true; };
    QCoro::Task<> pending = state->search(QString());
    ASSERT_TRUE(waitFor([this] { return source().gate.waiting() == 1; }));
    // Closes while the answer is still held, so it arrives at a state that exists but no longer
    // takes results.
    state->close();
    source().gate.open();
    run(std::move(pending));
    EXPECT_TRUE(state->results.value().isEmpty());
    // A closed dialog searches no more.
    run(state->search(u"Customer"_s));
    EXPECT_TRUE(state->results.value().isEmpty());
}

} // namespace
} // namespace zavod::test
