/*
 * Checks the supplier form and payment rules as plain functions, without a database or a screen.
 * Each table pairs input texts with the outcome for one field, and the values sit right at a limit
 * and one step past it. Validation hands back a set of errors keyed by field, where a missing
 * error means the field was accepted.
 */
#include "core/translations.h"
#include "purchases/supplier_form_rules.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The messages are those of the English interface.
class SupplierFormRules : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

// `count` is the length after trimming: `repeated(120)` is 124 characters long but must pass a
// limit of 120.
QString repeated(int count)
{
    // Blanks around the text are not counted.
    return u"  "_s + QString(count, u'x') + u"  "_s;
}

TEST_F(SupplierFormRules, EachFieldIsRefusedOneCharacterPastItsLimitAfterTrimming)
{
    struct Case {
        QString field;
        SupplierFormTexts texts;
        bool accepted;
    };
    const QString name = u"Name"_s;
    // The five texts are, in order, name, phone, email, address and notes. Cases for the later
    // fields carry a valid name, because a blank one is an error of its own.
    const QList<Case> cases{
        {supplier_fields::name, {repeated(120), {}, {}, {}, {}}, true},
        {supplier_fields::name, {repeated(121), {}, {}, {}, {}}, false},
        {supplier_fields::name, {u"   "_s, {}, {}, {}, {}}, false},
        {supplier_fields::address, {name, {}, {}, repeated(240), {}}, true},
        {supplier_fields::address, {name, {}, {}, repeated(241), {}}, false},
        {supplier_fields::notes, {name, {}, {}, {}, repeated(500)}, true},
        {supplier_fields::notes, {name, {}, {}, {}, repeated(501)}, false},
        {supplier_fields::phone, {name, {}, {}, {}, {}}, true},
        {supplier_fields::phone, {name, u"0100 123 4567"_s, {}, {}, {}}, true},
        {supplier_fields::phone, {name, u"12"_s, {}, {}, {}}, false},
        {supplier_fields::email, {name, {}, {}, {}, {}}, true},
        {supplier_fields::email, {name, {}, u"orders@nile-mills.com"_s, {}, {}}, true},
        {supplier_fields::email, {name, {}, u"a@b"_s, {}, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.field + u": "_s + c.texts.name.left(8) + c.texts.phone + c.texts.email).toStdString());
        const FieldErrors errors = validateSupplierForm(c.texts);
        EXPECT_EQ(!errors.error(c.field).has_value(), c.accepted);
        // Checking the whole form as well proves that a refused case fails and that an accepted
        // one has no error on some other field.
        EXPECT_EQ(errors.isValid(), c.accepted);
    }
}

TEST_F(SupplierFormRules, TheLengthMessageNamesTheField)
{
    // Two fields are too long at once, so this also shows that validation does not stop at the
    // first error.
    const FieldErrors errors = validateSupplierForm({repeated(121), {}, {}, repeated(241), {}});
    EXPECT_TRUE(errors.error(supplier_fields::name)->contains(trKey(u"suppliers.fieldNameLabel"_s)));
    EXPECT_TRUE(errors.error(supplier_fields::address)->contains(trKey(u"suppliers.fieldAddressLabel"_s)));
}

TEST_F(SupplierFormRules, ThePaymentAmountIsCheckedAgainstTheBalanceShown)
{
    // In minor units, so it reads as 1,250.00. Paying exactly that is accepted, while 1,250.01 is
    // 125001 and exceeds it by one.
    const qint64 balance = 125000;
    struct Case {
        QString amount;
        std::optional<QString> message;
    };
    const QList<Case> cases{
        {u"1,250.00"_s, std::nullopt},
        {u"$1,250.00"_s, std::nullopt},
        {u"0.01"_s, std::nullopt},
        {u"0"_s, trKey(u"suppliers.amountGreaterThanZero"_s)},
        {u"-5"_s, trKey(u"suppliers.amountGreaterThanZero"_s)},
        {u"1,250.01"_s, trKey(u"suppliers.validationAmountExceeds"_s)},
        // Reads as digits to the field checks; the payment itself reports it.
        {u"12a5"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        EXPECT_EQ(validateSupplierPayment(c.amount, {}, balance).error(supplier_fields::amount), c.message);
    }
    // An empty amount and one without digits are refused too; only the presence of an error is
    // checked here, not its wording.
    EXPECT_TRUE(validateSupplierPayment({}, {}, balance).error(supplier_fields::amount).has_value());
    EXPECT_TRUE(validateSupplierPayment(u"abc"_s, {}, balance).error(supplier_fields::amount).has_value());
}

TEST_F(SupplierFormRules, PaymentNotesTakeAtMost240Characters)
{
    // Only the notes error is looked at, with an amount that has no part in the result.
    EXPECT_FALSE(validateSupplierPayment(u"1"_s, repeated(240), 100).error(supplier_fields::notes));
    EXPECT_TRUE(validateSupplierPayment(u"1"_s, repeated(241), 100).error(supplier_fields::notes));
}

} // namespace
} // namespace zavod
