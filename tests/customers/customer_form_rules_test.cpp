/*
 * Checks the rules behind the customer form and the payment, adjustment and loyalty dialogs
 * without opening any window. Validation works on the typed texts and yields one optional message
 * per field; separate functions then convert accepted texts into amounts or points. The two stages
 * do not agree on everything, so a conversion can still throw for a text that validation let
 * through, and it names the field concerned. The remaining tests cover the opposite direction,
 * from stored values to form texts, credit figures and labels.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "customer_accounts/customer.h"
#include "customers/customer_form_rules.h"
#include "customers/customer_labels.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The messages are those of the English interface.
class CustomerFormRulesTest : public ::testing::Test {
protected:
    // The language is process-wide and may have been changed by an earlier test, while the
    // expected messages are English.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

// One form with the field to look at and the message expected there; std::nullopt means that the
// form is accepted.
struct FieldCase {
    const char* what;
    CustomerFormTexts texts;
    QString field;
    std::optional<QString> message;
};

// A form with nothing but a name. The other fields stay empty, which is valid because they are
// optional.
CustomerFormTexts named(const QString& name)
{
    CustomerFormTexts texts;
    texts.name = name;
    return texts;
}

// Starts from a valid form and lets the caller spoil or fill one field, so an error can only come
// from that field.
template <typename Change> CustomerFormTexts withAna(Change change)
{
    CustomerFormTexts texts = named(u"Ana"_s);
    change(texts);
    return texts;
}

TEST_F(CustomerFormRulesTest, EachFieldOfTheCustomerFormIsCheckedWithItsOwnMessage)
{
    // Limits are probed at the last accepted length and one above it, as with 120 and 121 for the
    // name. The trimmed case has 123 characters as typed and 120 once its outer spaces are gone. A
    // negative credit limit is accepted.
    const QList<FieldCase> cases{
        {"blank name", named(u"   "_s), customer_fields::name, u"Name is required"_s},
        {"121 characters", named(QString(121, u'n')), customer_fields::name,
            u"Name must be at most 120 characters"_s},
        {"120 characters", named(QString(120, u'n')), customer_fields::name, std::nullopt},
        {"trimmed to 120", named(u"  "_s + QString(120, u'n') + u" "_s), customer_fields::name, std::nullopt},
        {"phone with letters", withAna([](auto& t) { t.phone = u"12ab"_s; }), customer_fields::phone,
            u"Enter a valid phone number"_s},
        {"phone in Arabic digits", withAna([](auto& t) { t.phone = u"\u0660\u0667\u0669\u0660 123"_s; }),
            customer_fields::phone, std::nullopt},
        {"e-mail without a dot", withAna([](auto& t) { t.email = u"a@b"_s; }), customer_fields::email,
            u"Enter a valid email address"_s},
        {"address of 201", withAna([](auto& t) { t.address = QString(201, u'a'); }), customer_fields::address,
            u"Address must be at most 200 characters"_s},
        {"notes of 501", withAna([](auto& t) { t.notes = QString(501, u'x'); }), customer_fields::notes,
            u"Notes must be at most 500 characters"_s},
        {"notes of 500", withAna([](auto& t) { t.notes = QString(500, u'x'); }), customer_fields::notes,
            std::nullopt},
        {"limit of letters", withAna([](auto& t) { t.creditLimit = u"abc"_s; }), customer_fields::creditLimit,
            u"Credit limit must be a valid amount"_s},
        {"negative limit", withAna([](auto& t) { t.creditLimit = u"-100"_s; }), customer_fields::creditLimit,
            std::nullopt},
        // The field's check ignores the letters; the conversion refuses them (below).
        {"limit with a letter inside", withAna([](auto& t) { t.creditLimit = u"12a5"_s; }),
            customer_fields::creditLimit, std::nullopt},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Looking at the one field and at the whole form together also catches a message that was
        // filed under the wrong field.
        const FieldErrors errors = validateCustomerForm(c.texts);
        EXPECT_EQ(errors.error(c.field), c.message);
        // No other field complains about an otherwise valid form.
        EXPECT_EQ(errors.isValid(), !c.message);
    }
}

TEST_F(CustomerFormRulesTest, AnAmountTheCheckPassesButThatIsNoAmountIsRefusedUnderItsField)
{
    // The converter must refuse both texts by itself instead of relying on an earlier check.
    // Reading 12a5 as 125 would silently store an amount that nobody typed.
    for (const auto& [text, field] : {std::pair{u"12a5"_s, customer_fields::creditLimit},
             std::pair{u"1.2.3"_s, customer_fields::creditLimit}}) {
        SCOPED_TRACE(text.toStdString());
        try {
            creditLimitOf(text);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationException& refused) {
            EXPECT_EQ(refused.message(), u"Invalid amount: "_s + text);
            // The field in the exception tells the form which input the message belongs to.
            EXPECT_EQ(refused.field(), field);
        }
    }
    try {
        signedAdjustment(u"7x"_s, CreditDirection::increase);
        ADD_FAILURE() << "accepted";
    } catch (const ValidationException& refused) {
        EXPECT_EQ(refused.field(), customer_fields::amount);
    }
}

TEST_F(CustomerFormRulesTest, TheFormOpensOnTheCustomersValuesOrEmpty)
{
    Customer customer;
    customer.name = u"Ali"_s;
    customer.phone = u"0790"_s;
    // Amounts are held in hundredths under the default money settings, so -150050 is shown as
    // -1,500.50.
    customer.creditLimit = -150050;
    customer.notes = u"VIP"_s;
    const CustomerFormTexts texts = customerFormTexts(customer);
    EXPECT_EQ(texts.name, u"Ali"_s);
    EXPECT_EQ(texts.phone, u"0790"_s);
    EXPECT_EQ(texts.email, QString());
    EXPECT_EQ(texts.address, QString());
    EXPECT_EQ(texts.creditLimit, u"-1,500.50"_s);
    EXPECT_EQ(texts.notes, u"VIP"_s);
    // The grouping comma has to be understood on the way back, otherwise saving an unchanged form
    // would fail or alter the limit.
    EXPECT_EQ(creditLimitOf(texts.creditLimit), -150050) << "the text shown reads back as the limit";
    // No customer means a new one, and the form opens blank.
    const CustomerFormTexts empty = customerFormTexts(std::nullopt);
    EXPECT_TRUE(empty.name.isEmpty() && empty.creditLimit.isEmpty() && empty.notes.isEmpty());
}

TEST_F(CustomerFormRulesTest, TheAccountAndLoyaltyDialogsCheckTheirFields)
{
    // Holds finished errors instead of input texts, because the three dialogs have validators with
    // different parameters.
    struct Case {
        const char* what;
        FieldErrors errors;
        QString field;
        std::optional<QString> message;
    };
    // The sign is not a matter for these checks: -10.00 and -5 both pass. Points must be whole, so
    // 1.5 is refused, while digits in Arabic script are accepted for amounts and points alike.
    // Unlike in the customer form, payment notes end at 200 characters.
    const QList<Case> cases{
        {"no payment", validatePaymentForm(u" "_s, {}), customer_fields::amount, u"Amount is required"_s},
        {"payment of letters", validatePaymentForm(u"x"_s, {}), customer_fields::amount,
            u"Enter a valid amount"_s},
        {"payment notes of 201", validatePaymentForm(u"5"_s, QString(201, u'n')), customer_fields::notes,
            u"Notes must be at most 200 characters"_s},
        {"payment in Arabic digits", validatePaymentForm(u"\u0665\u066B\u0665"_s, {}),
            customer_fields::amount, std::nullopt},
        {"no adjustment", validateAdjustmentForm({}, u"r"_s), customer_fields::amount,
            u"Amount is required"_s},
        {"reason of spaces", validateAdjustmentForm(u"5"_s, u"   "_s), customer_fields::reason,
            u"Reason is required"_s},
        {"negative adjustment", validateAdjustmentForm(u"-10.00"_s, u"r"_s), customer_fields::amount,
            std::nullopt},
        {"no points", validateLoyaltyForm(u""_s), customer_fields::points, u"Points is required"_s},
        {"half a point", validateLoyaltyForm(u"1.5"_s), customer_fields::points,
            u"Points must be a whole number"_s},
        {"points with a letter", validateLoyaltyForm(u"12a"_s), customer_fields::points,
            u"Points must be a whole number"_s},
        {"negative points", validateLoyaltyForm(u"-5"_s), customer_fields::points, std::nullopt},
        {"Arabic-Indic points", validateLoyaltyForm(u" \u0661\u0662 "_s), customer_fields::points,
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.errors.error(c.field), c.message);
    }
    // Outer spaces are ignored and the Arabic-Indic digits one and two are read as 12.
    EXPECT_EQ(loyaltyPointsOf(u" \u0661\u0662 "_s), 12);
    // The conversion keeps the sign; a negative number of points is refused later, by the
    // repository.
    EXPECT_EQ(loyaltyPointsOf(u"-5"_s), -5);
    // The direction is applied on top of the typed sign. Increase keeps it, giving -1000 for
    // -10.00, and decrease flips it, giving 1000 for the same text and -5000 for 50.
    EXPECT_EQ(signedAdjustment(u"-10.00"_s, CreditDirection::increase), -1000);
    EXPECT_EQ(signedAdjustment(u"-10.00"_s, CreditDirection::decrease), 1000);
    EXPECT_EQ(signedAdjustment(u"50"_s, CreditDirection::decrease), -5000);
}

TEST_F(CustomerFormRulesTest, AvailableCreditIsTheLimitLessTheBalanceAndNeverBelowZero)
{
    struct Case {
        qint64 balance;
        qint64 limit;
        qint64 available;
        bool owes;
    };
    // Available credit is the limit less the balance, cut off at zero: 5000 - 3000 leaves 2000,
    // while 5000 - 7000 would be -2000 and becomes 0. A negative limit leaves nothing either. The
    // customer owes only when the balance is above zero.
    const Case cases[] = {
        {0, 5000, 5000, false},
        {-1000, 5000, 6000, false}, // the shop owes the customer: above the limit
        {3000, 5000, 2000, true},
        {7000, 5000, 0, true},
        {100, -2000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        Customer customer;
        customer.creditBalance = c.balance;
        customer.creditLimit = c.limit;
        const CreditFigures figures = creditFiguresOf(customer);
        EXPECT_EQ(figures.balance, c.balance);
        EXPECT_EQ(figures.limit, c.limit);
        EXPECT_EQ(figures.available, c.available);
        EXPECT_EQ(figures.owes, c.owes);
    }
}

TEST_F(CustomerFormRulesTest, StoredTypesAndStatusesHaveLabelsAndUnknownOnesShowAsStored)
{
    // The last pair has no label of its own. It comes back unchanged, so an entry of an unfamiliar
    // type still shows something in the list.
    const std::pair<QString, QString> types[] = {
        {u"credit_sale"_s, u"Credit sale"_s},
        {u"payment"_s, u"Payment"_s},
        {u"return_credit"_s, u"Return credit"_s},
        {u"adjustment"_s, u"Adjustment"_s},
        {u"refund_voucher"_s, u"refund_voucher"_s},
    };
    for (const auto& [stored, label] : types) {
        EXPECT_EQ(transactionTypeLabel(stored), label);
    }
    // Sale statuses follow the same rule, with "held" as the one that has no label.
    const std::pair<QString, QString> statuses[] = {
        {u"completed"_s, u"Completed"_s},
        {u"returned"_s, u"Returned"_s},
        {u"partially_returned"_s, u"Partially returned"_s},
        {u"cancelled"_s, u"Cancelled"_s},
        {u"held"_s, u"held"_s},
    };
    for (const auto& [stored, label] : statuses) {
        EXPECT_EQ(customerSaleStatusLabel(stored), label);
    }
}

} // namespace
} // namespace zavod
