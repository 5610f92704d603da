/*
 * Checks the state behind a customer picker: a delayed search while typing, the choice between
 * message, list and progress, and the texts of a customer row. The search function is passed in,
 * so a scripted one replaces the database and records what it was asked. edit() schedules a search
 * and cancel() drops it, while search() runs one at once.
 */
#include "core/money.h"
#include "core/translations.h"
#include "pos/customer_picker_state.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomerPickerStateTest : public ::testing::Test {
protected:
    // The money settings are global. They are saved, replaced by the defaults so that amounts read
    // like $25.00, and put back in TearDown().
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings{});
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

private:
    MoneySettings m_money;
};

Customer customerNamed(const QString& name)
{
    Customer customer;
    customer.id = name;
    customer.name = name;
    return customer;
}

// Answers every search with one customer named after the text; "fail" throws.
class ScriptedSearch {
public:
    // The returned function keeps a pointer to this object, so the script has to outlive the
    // picker state; the tests declare it first.
    CustomerPickerState::Search search()
    {
        return [this](QString text) { return answer(std::move(text)); };
    }
    QStringList asked;

private:
    QCoro::Task<QList<Customer>> answer(QString text)
    {
        asked << text;
        if (text == u"fail"_s) {
            // Thrown inside a coroutine, so the error reaches the caller when the task is awaited.
            throw std::runtime_error("database is locked");
        }
        co_return QList<Customer>{customerNamed(text.isEmpty() ? u"everyone"_s : text)};
    }
};

TEST_F(CustomerPickerStateTest, TypingSearchesOnceForTheLastTrimmedText)
{
    ScriptedSearch script;
    CustomerPickerState state(script.search());
    EXPECT_EQ(state.view(), CustomerPickerState::View::message);
    EXPECT_EQ(state.messageText(), u"Start typing to find a customer"_s);

    for (const QString& typed : {u"m"_s, u"mo"_s, u" mon "_s}) {
        state.edit(typed);
    }
    // The query is trimmed at once, while the search itself is still waiting.
    EXPECT_EQ(state.query.value(), u"mon"_s);
    EXPECT_TRUE(state.isSearchPending());
    EXPECT_TRUE(script.asked.isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return !state.results.value().isEmpty(); }));
    // One entry for three edits: each edit replaces the search that was waiting.
    EXPECT_EQ(script.asked, QStringList{u"mon"_s});
    EXPECT_EQ(state.results.value().front().name, u"mon"_s);
    EXPECT_EQ(state.view(), CustomerPickerState::View::list);
    EXPECT_FALSE(state.loading.value());

    state.edit(u"zz"_s);
    state.cancel();
    test::drainEvents();
    EXPECT_FALSE(state.isSearchPending());
    EXPECT_EQ(script.asked, QStringList{u"mon"_s}) << "a closed picker drops the pending search";
}

TEST_F(CustomerPickerStateTest, AFailedSearchKeepsTheListAndEndsTheLoading)
{
    ScriptedSearch script;
    CustomerPickerState state(script.search());
    test::await(state.search(QString()));
    ASSERT_EQ(state.results.value().size(), 1);
    // The error does not come out of search(), and the earlier result stays on show.
    test::await(state.search(u"fail"_s));
    EXPECT_EQ(state.results.value().front().name, u"everyone"_s);
    EXPECT_FALSE(state.loading.value());

    state.results = QList<Customer>();
    state.query = u"xyz"_s;
    EXPECT_EQ(state.messageText(), u"No customers match \"xyz\""_s);
    // With an empty list, loading takes precedence over the "no match" message.
    state.loading = true;
    EXPECT_EQ(state.view(), CustomerPickerState::View::progress);
}

TEST_F(CustomerPickerStateTest, RowsShowThePhoneTheDebtAndWhatRemainsOfTheCredit)
{
    struct Case {
        QString name;
        std::optional<QString> phone;
        qint64 balance;
        qint64 limit;
        QString initial;
        QString subtitle;
        std::optional<QString> credit;
    };
    // Remaining credit is limit less balance: 10000 - 2500 gives $75.00, and 10000 - 12000 is held
    // at $0.00. A limit of 0 shows no credit text at all. An empty name gives "?", and an empty
    // phone adds nothing to the subtitle.
    const QList<Case> cases{
        {u"mona"_s, u"0791"_s, 0, 0, u"M"_s, u"0791"_s, std::nullopt},
        {u"Sami"_s, u"0792"_s, 2500, 10000, u"S"_s, u"0792 · Owes $25.00"_s, u"Credit $75.00"_s},
        {u"Over"_s, std::nullopt, 12000, 10000, u"O"_s, u"Owes $120.00"_s, u"Credit $0.00"_s},
        {QString(), u""_s, 0, 1, u"?"_s, QString(), u"Credit $0.01"_s},
    };
    for (const Case& c : cases) {
        Customer customer = customerNamed(c.name);
        customer.phone = c.phone;
        customer.creditBalance = c.balance;
        customer.creditLimit = c.limit;
        EXPECT_EQ(CustomerPickerState::initialOf(customer), c.initial);
        EXPECT_EQ(CustomerPickerState::subtitleOf(customer), c.subtitle);
        EXPECT_EQ(CustomerPickerState::creditTextOf(customer), c.credit);
    }
}

} // namespace
} // namespace zavod
