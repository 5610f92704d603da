/*
 * Drives the product search of the purchase form with hand-timed answers, then checks the texts
 * that describe its results. Typing starts a request that stays open in the fixture until a test
 * answers it by index, so answers can arrive late, out of order or after a pick. The fixture
 * records what was asked and picked and counts the clear and focus signals. Request indices follow
 * the order of asking and begin again at 0 with each SetUp.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "purchases/purchase_pick_text.h"
#include "purchases/purchase_product_search.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The id is the name in lower case, so items with different names are different products.
PurchasePickItem itemOf(const QString& name, bool hasVariants = false)
{
    PurchasePickItem item;
    item.product.id = name.toLower();
    item.product.name = name;
    item.product.hasVariants = hasVariants;
    return item;
}

QStringList namesOf(const QList<PurchasePickItem>& items)
{
    QStringList names;
    for (const PurchasePickItem& item : items) {
        names.append(item.product.name);
    }
    return names;
}

// The picker's search over a stand-in for the controller that answers each request only when
// the test says so, in any order.
class PurchaseProductSearchTest : public ::testing::Test {
public:
    // Also called by hand between the cases of a table, so it has to clean up after an earlier run
    // as well as start the first one.
    void SetUp() override
    {
        // The table below starts each case afresh.
        TearDown();
        asked.clear();
        picked.clear();
        clears = 0;
        focusBacks = 0;
        // Emptied only after TearDown has finished the open promises. Dropping them earlier would
        // leave their searches without the answers they wait for.
        m_pending.clear();
        m_typing.clear();
        search = std::make_unique<PurchaseProductSearch>(
            [this](QString text) -> QCoro::Task<QList<PurchasePickItem>> {
                // The task starts running as soon as it is called, so the text is recorded by the
                // time type() returns, long before any answer.
                asked.append(text);
                auto promise = std::make_shared<QPromise<QList<PurchasePickItem>>>();
                promise->start();
                // Shared between the waiting coroutine and the list, so the promise lives on until
                // the test has answered it.
                m_pending.append(promise);
                co_return co_await promise->future();
            },
            [this](PurchasePickItem item) -> QCoro::Task<> {
                picked.append(item.product.name);
                co_return;
            });
        QObject::connect(search.get(), &PurchaseProductSearch::clearRequested, [this] { ++clears; });
        QObject::connect(search.get(), &PurchaseProductSearch::focusRequested, [this] { ++focusBacks; });
    }

    // Gives each open request an empty answer so that no search stays suspended. Finished ones are
    // skipped, which makes a second call harmless: after a table test the framework calls this
    // again.
    void TearDown() override
    {
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (!m_pending[i]->future().isFinished()) {
                answer(static_cast<int>(i), {});
            }
        }
        test::drainEvents();
    }

    // The task is kept and not awaited: it can't end before its request is answered, and the test
    // answers only after this returns.
    void type(const QString& text) { m_typing.push_back(search->setText(text)); }
    // Answers the `index`th request and lets the answer arrive.
    void answer(int index, const QList<PurchasePickItem>& items)
    {
        // The result has to go in before finish(), since a finished future takes no more. Draining
        // the events then lets the waiting search resume before the test checks anything.
        m_pending[index]->addResult(items);
        m_pending[index]->finish();
        test::drainEvents();
    }

    std::unique_ptr<PurchaseProductSearch> search;
    QStringList asked;
    QStringList picked;
    int clears = 0;
    int focusBacks = 0;

private:
    QList<std::shared_ptr<QPromise<QList<PurchasePickItem>>>> m_pending;
    std::vector<QCoro::Task<>> m_typing;
};

TEST_F(PurchaseProductSearchTest, OnlyTheAnswerForTheNewestTextIsShown)
{
    type(u"c"_s);
    type(u"co"_s);
    EXPECT_TRUE(search->isSearching());
    EXPECT_EQ(asked, (QStringList{u"c"_s, u"co"_s})); // every change searches, without a pause
    // Index 1 is the request for "co", the newest text. The answer to index 0 comes afterwards
    // with two items and must not replace Cola.
    answer(1, {itemOf(u"Cola"_s)});
    EXPECT_FALSE(search->isSearching());
    answer(0, {itemOf(u"Cake"_s), itemOf(u"Cola"_s)}); // late, for an older text
    EXPECT_EQ(namesOf(search->results()), QStringList{u"Cola"_s});
}

TEST_F(PurchaseProductSearchTest, ClearingTheTextEmptiesTheResultsAtOnceAndDropsTheLateAnswer)
{
    type(u"co"_s);
    answer(0, {itemOf(u"Cola"_s)});
    type(u"col"_s);
    // Request 1, for "col", is still open here. Blank text must end the searching state without
    // waiting for it.
    type(u"  "_s);
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_FALSE(search->isSearching());
    EXPECT_EQ(asked.size(), 2); // blank text is not searched
    answer(1, {itemOf(u"Cola"_s)});
    EXPECT_TRUE(search->results().isEmpty());
}

TEST_F(PurchaseProductSearchTest, APickEmptiesTheSearchDropsAnswersUnderWayAndGivesTheFocusBack)
{
    type(u"co"_s);
    answer(0, {itemOf(u"Cola"_s), itemOf(u"Cocoa"_s)});
    type(u"coc"_s);
    // The results for "co" are still there while "coc" is being asked, so the second of them can
    // be picked. The pick must also make request 1 outdated.
    test::await(search->pick(search->results().at(1)));
    EXPECT_EQ(picked, QStringList{u"Cocoa"_s});
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(focusBacks, 1);
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_FALSE(search->isSearching());
    answer(1, {itemOf(u"Cocoa"_s)});
    EXPECT_TRUE(search->results().isEmpty());
}

// Enter may come before the answer. It then waits for the text it was pressed on, and is forgotten
// if that text changes or the answer is empty.
TEST_F(PurchaseProductSearchTest, EnterTakesTheFirstResultForTheTextAsTyped)
{
    struct Case {
        const char* what;
        // The fixture is passed in because the lambdas capture nothing; each acts on the state
        // that SetUp has just renewed.
        std::function<void(PurchaseProductSearchTest&)> run;
        QStringList picked;
    };
    const Case cases[] = {
        {"an answer already in",
            [](PurchaseProductSearchTest& t) {
                t.type(u"55"_s);
                t.answer(0, {itemOf(u"Tea"_s), itemOf(u"Cola"_s)});
                test::await(t.search->pickFirst());
            },
            {u"Tea"_s}},
        {"the answer still under way",
            [](PurchaseProductSearchTest& t) {
                t.type(u"55"_s);
                // Returns although nothing has been picked yet; the pick follows when answer 0
                // arrives.
                test::await(t.search->pickFirst());
                EXPECT_TRUE(t.picked.isEmpty());
                t.answer(0, {itemOf(u"Tea"_s)});
            },
            {u"Tea"_s}},
        {"no results",
            [](PurchaseProductSearchTest& t) {
                t.type(u"55"_s);
                test::await(t.search->pickFirst());
                t.answer(0, {});
                test::await(t.search->pickFirst());
            },
            {}},
        {"blank text", [](PurchaseProductSearchTest& t) { test::await(t.search->pickFirst()); }, {}},
        {"typing went on after Enter",
            [](PurchaseProductSearchTest& t) {
                t.type(u"55"_s);
                test::await(t.search->pickFirst());
                // The text is now "556", so the Enter pressed on "55" counts for neither answer:
                // not for Tea, and not for Cola either.
                t.type(u"556"_s);
                t.answer(0, {itemOf(u"Tea"_s)});
                t.answer(1, {itemOf(u"Cola"_s)});
            },
            {}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.run(*this);
        EXPECT_EQ(picked, c.picked) << c.what;
        TearDown();
    }
}

TEST(PurchasePickTextTest, EachKindOfResultHasItsOwnSubtitle)
{
    // Language and money format are shared by the process and both appear in the expected texts,
    // so they are fixed first.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    setCurrentMoneySettings(MoneySettings{});
    const QString dot = u" · "_s;
    const QString stock = trKey(u"purchases.stock"_s) + u' ';
    const QString cost = trKey(u"purchases.cost"_s) + u' ';

    PurchasePickItem plain = itemOf(u"Tea"_s);
    plain.product.barcode = u"111"_s;
    plain.product.stockQty = -2.5;
    plain.product.costPrice = 1250;
    PurchasePickItem unnamed = plain;
    unnamed.product.barcode.reset();

    // A product with variants but none chosen yet: its subtitle asks for a choice where the others
    // show a cost, and it can't be added as it is.
    PurchasePickItem chooser = itemOf(u"Shirt"_s, true);
    chooser.product.stockQty = 12;

    PurchasePickItem found = chooser;
    found.variant = ProductVariant{};
    found.variant->name = u"Large"_s;
    found.variant->barcode = u"777"_s;
    found.variant->stockQty = 3;
    found.variant->costPrice = 900;
    // Without a variant name the title is the product's name alone, with no dash after it, while
    // barcode, stock and cost still come from the variant.
    PurchasePickItem nameless = found;
    nameless.variant->name.clear();

    const std::pair<PurchasePickItem, std::pair<QString, QString>> cases[] = {
        {plain, {u"Tea"_s, u"111"_s + dot + stock + ltrIsolate(u"-2.5"_s) + dot + cost + formatMoney(1250)}},
        {unnamed,
            {u"Tea"_s,
                trKey(u"purchases.noBarcode"_s) + dot + stock + ltrIsolate(u"-2.5"_s) + dot + cost
                    + formatMoney(1250)}},
        {chooser,
            {u"Shirt"_s,
                trKey(u"variants.title"_s) + dot + stock + ltrIsolate(u"12"_s) + dot
                    + trKey(u"purchases.chooseVariant"_s)}},
        {found,
            {u"Shirt \u2014 Large"_s,
                u"777"_s + dot + stock + ltrIsolate(u"3"_s) + dot + cost + formatMoney(900)}},
        {nameless, {u"Shirt"_s, u"777"_s + dot + stock + ltrIsolate(u"3"_s) + dot + cost + formatMoney(900)}},
    };
    for (const auto& [item, expected] : cases) {
        EXPECT_EQ(purchasePickTitle(item), expected.first);
        EXPECT_EQ(purchasePickSubtitle(item), expected.second) << expected.first.toStdString();
    }
    EXPECT_TRUE(plain.isAddable());
    EXPECT_FALSE(chooser.isAddable());
    EXPECT_TRUE(found.isAddable());

    ProductVariant grouped;
    // Large enough to need a thousands separator, which the stock figure must show.
    grouped.stockQty = 1234.5;
    grouped.costPrice = 100;
    EXPECT_EQ(purchaseVariantSubtitle(grouped),
        trKey(u"purchases.noBarcode"_s) + dot + stock + ltrIsolate(u"1,234.5"_s) + dot + cost
            + formatMoney(100));
}

} // namespace
} // namespace zavod
