#include "core/dialog_service.h"
#include "core/money.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "purchases/purchase_form_state.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The barcode is derived from the id, so a line that borrows it can be recognised: shirt gives
// P-shirt.
Product product(const QString& id, qint64 cost, bool hasVariants = false)
{
    Product p;
    p.id = id;
    p.name = u"Product "_s + id;
    p.barcode = u"P-"_s + id;
    p.costPrice = cost;
    p.hasVariants = hasVariants;
    return p;
}

ProductVariant variant(
    const QString& productId, const QString& id, qint64 cost, std::optional<QString> barcode)
{
    ProductVariant v;
    v.id = id;
    v.productId = productId;
    v.name = id;
    v.costPrice = cost;
    v.barcode = std::move(barcode);
    return v;
}

// The form's state over a recording stand-in for the controller: each record waits for the test
// to answer it, and the variant question answers from a script.
class PurchaseFormStateTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        // The base environment comes up first and goes down last, because the services and
        // settings below are set within it.
        TempHomeTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        setCurrentMoneySettings(MoneySettings{});
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        m_sink = sink.get();
        services().registerPermanent<NotificationSink>(sink);
        auto dialogs = std::make_shared<test::ScriptedDialogService>();
        m_dialogs = dialogs.get();
        services().registerPermanent<DialogService>(dialogs);

        m_context = std::make_unique<QObject>();
        PurchaseFormActions actions;
        actions.context = m_context.get();
        // Each call keeps the draft it was given and parks on its own promise. The draft is taken
        // by value, so later edits in the form can't alter what was recorded.
        actions.record = [this](PurchaseDraft draft) -> QCoro::Task<std::optional<Purchase>> {
            recorded.append(draft);
            auto promise = std::make_shared<QPromise<std::optional<Purchase>>>();
            m_pendingRecords.append(promise);
            promise->start();
            co_return co_await promise->future();
        };
        actions.chooseVariants = [this](Product asked) -> QCoro::Task<std::optional<QList<ProductVariant>>> {
            variantQuestions.append(asked.id);
            // The hook runs after the question is noted and before it is answered, which lets a
            // test change the state while the pick is still waiting.
            if (whileChoosing) {
                whileChoosing();
            }
            // An empty script answers like a dismissed dialog, with no value at all, which differs
            // from an answer holding an empty list.
            co_return variantAnswers.isEmpty() ? std::nullopt : variantAnswers.takeFirst();
        };
        state = std::make_unique<PurchaseFormState>(std::move(actions));
    }

    void TearDown() override
    {
        // Submits left waiting are ended as failed records and their events drained while the
        // state still exists. Destroying the state first could let a suspended submit resume into
        // a dead object.
        for (const auto& pending : std::as_const(m_pendingRecords)) {
            if (!pending->future().isFinished()) {
                pending->addResult(std::nullopt);
                pending->finish();
            }
        }
        test::drainEvents();
        // The state goes before its context object. Left to member destruction the order would be
        // the reverse, since the context is declared later and so destroyed earlier.
        state.reset();
        TempHomeTest::TearDown();
    }

    // Answers the oldest record still waiting.
    void answerRecord(std::optional<Purchase> answer)
    {
        // Answered promises stay in the list, so the first unfinished one is the oldest still
        // waiting. Having none is a test failure, not a silent no-op.
        for (const auto& pending : std::as_const(m_pendingRecords)) {
            if (!pending->future().isFinished()) {
                pending->addResult(std::move(answer));
                pending->finish();
                return;
            }
        }
        ADD_FAILURE() << "no record is waiting";
    }

    // Waits for the whole pick, including a variant question, so the draft can be checked right
    // after the call.
    void pick(const Product& p, std::optional<ProductVariant> v = std::nullopt)
    {
        test::await(state->addPicked(p, std::move(v)));
    }

    // The reference points into the draft's list and may not outlive a pick or removal, so tests
    // copy the key and fetch the line afresh.
    const PurchaseLineDraft& line(int index) const { return state->draft().lines.at(index); }

    // Starts the submit; the test answers what it asks for and waits for its end.
    QCoro::Task<bool> startSubmit() { return state->submit(); }

    std::unique_ptr<PurchaseFormState> state;
    // Drafts in the order they reached the record action; a refused or declined submit adds none.
    QList<PurchaseDraft> recorded;
    QList<QString> variantQuestions;
    // Used from the front, one entry for each question.
    QList<std::optional<QList<ProductVariant>>> variantAnswers;
    std::function<void()> whileChoosing;
    test::RecordingNotificationSink* m_sink = nullptr;
    test::ScriptedDialogService* m_dialogs = nullptr;

private:
    std::unique_ptr<QObject> m_context;
    // Shared with the suspended record coroutines, which await the futures of these same promises.
    QList<std::shared_ptr<QPromise<std::optional<Purchase>>>> m_pendingRecords;
};

TEST_F(PurchaseFormStateTest, PickingTheSameProductAgainAddsToItsLineAndRenewsItsQuantityField)
{
    const Product tea = product(u"tea"_s, 500);
    pick(tea);
    // The key stays the same when the quantity grows. The revision counts changes made to the
    // quantity from outside its field, so the second pick moves it from 0 to 1.
    const QString key = line(0).key();
    EXPECT_EQ(state->revision(key), 0);
    pick(tea);
    ASSERT_EQ(state->draft().lines.size(), 1);
    EXPECT_EQ(line(0).qty, 2);
    EXPECT_EQ(state->revision(key), 1);
}

TEST_F(PurchaseFormStateTest, DifferentProductsAndVariantsMakeLinesOfTheirOwn)
{
    const Product tea = product(u"tea"_s, 500);
    const Product shirt = product(u"shirt"_s, 900, true);
    pick(tea);
    pick(shirt, variant(u"shirt"_s, u"S"_s, 700, u"S-1"_s));
    // One question may answer with several variants, and each becomes a line. M has no barcode and
    // borrows P-shirt, while L keeps its own.
    variantAnswers.append(QList<ProductVariant>{
        variant(u"shirt"_s, u"M"_s, 750, std::nullopt), variant(u"shirt"_s, u"L"_s, 800, u"L-1"_s)});
    pick(shirt);

    EXPECT_EQ(variantQuestions, QList<QString>{u"shirt"_s}); // only the pick without a variant asks
    ASSERT_EQ(state->draft().lines.size(), 4);
    struct Expected {
        std::optional<QString> variantId;
        qint64 cost;
        std::optional<QString> barcode;
    };
    const Expected expected[] = {{std::nullopt, 500, u"P-tea"_s}, {u"S"_s, 700, u"S-1"_s},
        {u"M"_s, 750, u"P-shirt"_s}, {u"L"_s, 800, u"L-1"_s}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(line(i).variantId, expected[i].variantId) << i;
        EXPECT_EQ(line(i).unitCost, expected[i].cost) << i;
        EXPECT_EQ(line(i).barcode, expected[i].barcode) << i;
        EXPECT_EQ(line(i).qty, 1) << i;
    }

    // The same variant chosen again in the dialog adds to its line.
    variantAnswers.append(QList<ProductVariant>{variant(u"shirt"_s, u"L"_s, 800, u"L-1"_s)});
    pick(shirt);
    EXPECT_EQ(line(3).qty, 2);
    EXPECT_EQ(state->revision(line(3).key()), 1);
}

// The three picks cover a dismissed question, an empty choice and a real choice that arrives too
// late. The count of three questions shows that the lines are missing because of the answers, not
// because nothing was asked.
TEST_F(PurchaseFormStateTest, AVariantQuestionWithoutAnAnswerOrAfterTheFormClosedAddsNothing)
{
    const Product shirt = product(u"shirt"_s, 900, true);
    variantAnswers.append(std::nullopt);
    pick(shirt);
    variantAnswers.append(QList<ProductVariant>{});
    pick(shirt);
    variantAnswers.append(QList<ProductVariant>{variant(u"shirt"_s, u"M"_s, 750, std::nullopt)});
    // The form closes between question and answer, so the state has to check for closing again
    // after the wait; M is chosen but must not be added.
    whileChoosing = [this] { state->markClosed(); };
    pick(shirt);
    EXPECT_EQ(variantQuestions.size(), 3);
    EXPECT_TRUE(state->draft().lines.isEmpty());
}

TEST_F(PurchaseFormStateTest, QuantityAndCostTextsAreTakenOnlyWhenTheyRead)
{
    struct Case {
        QString qty;
        double qtyAfter;
        QString cost;
        qint64 costAfter;
    };
    // Each row edits the line left by the row before.
    const Case cases[] = {
        {u"3"_s, 3, u"12.50"_s, 1250}, {u"0"_s, 3, u""_s, 1250}, {u""_s, 3, u"0"_s, 0},
        {u"abc"_s, 3, u"abc"_s, 0}, {u"2.5"_s, 2.5, u"1,000"_s, 100000},
        {u"12345678901234567890"_s, 2.5, u"4"_s, 400}, // that quantity would break the line total
        {u"-1"_s, 2.5, u"90000000000000"_s, 400}, // that cost lies outside the money range
    };
    pick(product(u"tea"_s, 500));
    const QString key = line(0).key();
    for (const Case& c : cases) {
        // The quantity goes in before the cost, so it is judged against the cost left by the row
        // before: the twenty-digit quantity meets 100000, not 400.
        state->setLineQtyText(key, c.qty);
        state->setLineCostText(key, c.cost);
        EXPECT_EQ(line(0).qty, c.qtyAfter) << c.qty.toStdString();
        EXPECT_EQ(line(0).unitCost, c.costAfter) << c.cost.toStdString();
    }
    EXPECT_EQ(state->revision(key), 0); // typing never renews the field it was typed in
}

TEST_F(PurchaseFormStateTest, RemovingTheOnlyLineLeavesNothingToRecord)
{
    pick(product(u"tea"_s, 500));
    pick(product(u"tea"_s, 500));
    const QString key = line(0).key();
    state->removeLine(key);
    EXPECT_TRUE(state->draft().lines.isEmpty());
    // The second pick had raised the revision to 1. Removing the line forgets it, so the same key
    // starts again at 0.
    EXPECT_EQ(state->revision(key), 0);

    // The wait ends without an answered record, because an empty draft is refused before the
    // walk-in question and the record action.
    EXPECT_FALSE(test::await(state->submit()));
    ASSERT_EQ(m_sink->shown.size(), 1);
    EXPECT_EQ(m_sink->shown[0].kind, NotificationKind::error);
    EXPECT_EQ(m_sink->shown[0].title, trKey(u"purchases.notifyTitle"_s));
    EXPECT_EQ(m_sink->shown[0].message, trKey(u"purchases.addAtLeastOneLine"_s));
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(m_dialogs->confirmRequests.isEmpty());
}

TEST_F(PurchaseFormStateTest, TheMoneyFieldsAreCappedWhileTheirTextsStayAsTyped)
{
    pick(product(u"tea"_s, 1000));
    pick(product(u"cola"_s, 1000)); // subtotal 20.00
    // 25.00 is capped at the subtotal of 20.00. With a discount of 5.00 the total is 15.00, so a
    // payment of 99.00 is then capped at 1500.
    state->setDiscountText(u"25"_s);
    EXPECT_EQ(state->draft().discount, 2000);
    EXPECT_EQ(state->draft().total(), 0);
    EXPECT_EQ(state->discountText(), u"25"_s);
    state->setDiscountText(u"5"_s);
    state->setPaymentText(u"abc"_s);
    EXPECT_EQ(state->draft().paidAmount, 0);
    state->setPaymentText(u"99"_s);
    EXPECT_EQ(state->draft().paidAmount, 1500);
    EXPECT_EQ(state->draft().unpaidRemainder(), 0);

    // Lines removed after the discount was typed: the discount stands above the new subtotal
    // until its field changes or the record caps it.
    state->setDiscountText(u"15"_s);
    state->removeLine(line(1).key());
    EXPECT_EQ(state->draft().discount, 1500);
    EXPECT_EQ(state->draft().total(), 0);
    // The text names the same 15.00, so the fall from 1500 to 1000 comes only from capping against
    // the one line left.
    state->setDiscountText(u"15.0"_s);
    EXPECT_EQ(state->draft().discount, 1000);
}

TEST_F(PurchaseFormStateTest, TheRecordedDraftCarriesTheCappedAmountsAndTrimmedTexts)
{
    state->setSupplierId(u"acme"_s);
    pick(product(u"tea"_s, 1000));
    state->setDiscountText(u"15"_s); // above the subtotal of 10.00
    state->setInvoiceText(u"  INV-77 "_s);
    state->setNotesText(u"   "_s);
    state->setPaymentMethod(u"card"_s);
    state->setPaymentText(u"4"_s);

    // The submit is held, not awaited: it can't end until the record is answered, so waiting here
    // would never return.
    QCoro::Task<bool> submit = startSubmit();
    ASSERT_TRUE(test::waitFor([this] { return recorded.size() == 1; }));
    EXPECT_TRUE(state->isBusy());
    const PurchaseDraft& sent = recorded[0];
    EXPECT_EQ(sent.supplierId, u"acme"_s);
    EXPECT_EQ(sent.discount, 1000); // the subtotal
    EXPECT_EQ(sent.paidAmount, 0); // the total is 0
    EXPECT_EQ(sent.invoiceRef, u"INV-77"_s);
    EXPECT_EQ(sent.notes, std::nullopt);
    EXPECT_EQ(sent.paymentMethod, u"card"_s); // carried even with nothing paid
    EXPECT_TRUE(m_dialogs->confirmRequests.isEmpty());
    // Any purchase, even an empty one, counts as success; only an answer without a value means
    // failure.
    answerRecord(Purchase{});
    EXPECT_TRUE(test::await(std::move(submit)));
    EXPECT_FALSE(state->isBusy());
}

TEST_F(PurchaseFormStateTest, OnlyAWalkInPurchaseLeftPartlyUnpaidAsksFirst)
{
    struct Case {
        std::optional<QString> supplier;
        QString paid;
        bool asks;
    };
    const Case cases[] = {
        {std::nullopt, u"10"_s, false}, // paid in full
        {std::nullopt, u"50"_s, false}, // paid beyond the total
        {u"acme"_s, u""_s, false}, // the supplier's account takes the rest
        {std::nullopt, u"7"_s, true}, // 3.00 unpaid
    };
    // One line serves all four submits, since a successful submit leaves the draft as it is.
    // Clearing the form is not part of submitting.
    pick(product(u"tea"_s, 1000));
    for (const Case& c : cases) {
        state->setSupplierId(c.supplier);
        state->setPaymentText(c.paid);
        // An answer is queued even where no question is expected, so a wrong question fails the
        // count below instead of running out of answers. Leftovers are cleared at the end of the
        // round.
        m_dialogs->confirmAnswers.enqueue(true);
        const qsizetype asked = m_dialogs->confirmRequests.size();
        QCoro::Task<bool> submit = startSubmit();
        ASSERT_TRUE(test::waitFor([&] { return recorded.size() == 1; })) << c.paid.toStdString();
        EXPECT_EQ(m_dialogs->confirmRequests.size() - asked, c.asks ? 1 : 0) << c.paid.toStdString();
        answerRecord(Purchase{});
        EXPECT_TRUE(test::await(std::move(submit)));
        // The wait above looks for exactly one recorded draft, so the list has to be emptied
        // between rounds.
        recorded.clear();
        m_dialogs->confirmAnswers.clear();
    }
    ASSERT_EQ(m_dialogs->confirmRequests.size(), 1);
    const ConfirmRequest& question = m_dialogs->confirmRequests[0];
    EXPECT_EQ(question.title, trKey(u"purchases.noSupplierTitle"_s));
    // The amount is the unpaid part and not the total: 10.00 less 7.00 is 300 minor units.
    EXPECT_EQ(question.message, trKey(u"purchases.noSupplierMessage"_s, {{u"amount"_s, formatMoney(300)}}));
    EXPECT_EQ(question.confirmLabel, trKey(u"purchases.recordAnyway"_s));
    EXPECT_FALSE(question.danger);
}

TEST_F(PurchaseFormStateTest, DecliningTheWalkInQuestionRecordsNothingAndKeepsTheForm)
{
    pick(product(u"tea"_s, 1000));
    state->setPaymentText(u"7"_s);
    m_dialogs->confirmAnswers.enqueue(false);
    EXPECT_FALSE(test::await(state->submit()));
    EXPECT_EQ(m_dialogs->confirmRequests.size(), 1);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_FALSE(state->isBusy());
    EXPECT_EQ(state->draft().lines.size(), 1);
    // The typed text is checked as well as the lines, because a declined question returns the user
    // to the form to correct the payment.
    EXPECT_EQ(state->paymentText(), u"7"_s);
}

TEST_F(PurchaseFormStateTest, AFailedRecordClearsBusyAndKeepsEverythingEntered)
{
    state->setSupplierId(u"acme"_s);
    pick(product(u"tea"_s, 1000));
    state->setInvoiceText(u"INV-1"_s);
    state->setDiscountText(u"2"_s);
    // A copy, so it keeps the lines as they were before the submit and can be compared after the
    // failure.
    const PurchaseDraft before = state->draft();
    QCoro::Task<bool> submit = startSubmit();
    ASSERT_TRUE(test::waitFor([this] { return recorded.size() == 1; }));
    EXPECT_TRUE(state->isBusy());
    // A second press while the first runs records nothing more.
    EXPECT_FALSE(test::await(state->submit()));
    EXPECT_EQ(recorded.size(), 1);
    answerRecord(std::nullopt);
    EXPECT_FALSE(test::await(std::move(submit)));
    EXPECT_FALSE(state->isBusy());
    EXPECT_EQ(state->draft().lines, before.lines);
    EXPECT_EQ(state->invoiceText(), u"INV-1"_s);
    EXPECT_EQ(state->discountText(), u"2"_s);
}

} // namespace
} // namespace zavod
