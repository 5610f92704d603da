/*
 * Checks the rules of a delivery details form without any window: which fields are required, how
 * the input is cleaned, and what saving would do. The checks return an error text or nothing, and
 * details() gives the trimmed values.
 */
#include "cafe/delivery_details_form.h"
#include "core/translations.h"
#include "core/validators.h"
#include "customer_accounts/customer.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(DeliveryDetailsFormTest, TheNameAndPhoneAreRequiredOnlyWhereTheFormNeedsThem)
{
    const QString kNameRequired = trKey(u"pos.cafe.customerNameRequired"_s);
    const QString kPhoneRequired = trKey(u"pos.cafe.customerPhoneRequired"_s);
    struct Case {
        const char* what;
        DeliveryDetailsForm form;
        std::optional<QString> name;
        std::optional<QString> phone;
    };
    // An empty optional means no error. The name is needed only to save a new customer; the phone
    // is needed for that and for a delivery, even with a customer chosen. A phone that is filled
    // in is validated even where none is required, as the last case shows.
    const QList<Case> cases{
        {"takeaway, flag clear, empty form", {.saveFlag = false}, {}, {}},
        {"takeaway, save as customer, empty form", {.saveFlag = true}, kNameRequired, kPhoneRequired},
        {"takeaway, save as customer, blanks", {.name = u"  "_s, .phone = u" "_s, .saveFlag = true},
            kNameRequired, kPhoneRequired},
        {"delivery, flag clear, no phone", {.name = u"Ali"_s, .delivery = true}, {}, kPhoneRequired},
        {"delivery, customer chosen, flag set",
            {.delivery = true, .customerSelected = true, .saveFlag = true}, {}, kPhoneRequired},
        {"takeaway, customer chosen, save the address", {.customerSelected = true, .saveFlag = true}, {}, {}},
        {"a phone of Arabic-Indic digits", {.phone = u"٠١٠٠ ٥٥٥ ١٢٣٤"_s, .delivery = true}, {}, {}},
        {"a phone with letters", {.phone = u"0100 555 12ab"_s}, {}, validatePhone(u"0100 555 12ab"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.form.nameCheck(), c.name);
        EXPECT_EQ(c.form.phoneCheck(), c.phone);
    }
}

TEST(DeliveryDetailsFormTest, TheDetailsAreTrimmedWithThePhoneInItsStoredForm)
{
    DeliveryDetailsForm form{.name = u"  Mona  "_s,
        .phone = u"  ٠١٠٠   ٥٥٥\t١٢٣٤ "_s,
        .address = u"\n Nile St. 4 \n"_s,
        .notes = u"   "_s};
    // The Arabic-Indic digits become ASCII ones and each run of blanks inside the phone becomes
    // one space. Notes made only of blanks become no notes.
    EXPECT_EQ(
        form.details(), (DeliveryDetails{u"Mona"_s, u"0100 555 1234"_s, u"Nile St. 4"_s, std::nullopt}));
    // An untouched form counts as empty, not as four empty texts.
    EXPECT_TRUE(DeliveryDetailsForm{}.details().isEmpty());

    // Flags: a new customer only without a chosen one, the address only with one.
    EXPECT_TRUE((DeliveryDetailsForm{.saveFlag = true}.savesNewCustomer()));
    EXPECT_FALSE((DeliveryDetailsForm{.saveFlag = true}.updatesAddress()));
    EXPECT_TRUE((DeliveryDetailsForm{.customerSelected = true, .saveFlag = true}.updatesAddress()));
    EXPECT_FALSE((DeliveryDetailsForm{.customerSelected = true, .saveFlag = true}.savesNewCustomer()));
}

TEST(DeliveryDetailsFormTest, CustomerDefaultsFillOnlyWhatWasLeftBlank)
{
    Customer customer;
    customer.name = u"Mona"_s;
    customer.phone = u"0100 555 1234"_s;
    customer.address = u"Nile St. 4"_s;
    // The blank name and the missing address come from the customer; the phone typed in wins over
    // the stored one.
    EXPECT_EQ(DeliveryDetails::withCustomerDefaults({u" "_s, u"0199 000 1111"_s, {}, u"fast"_s}, customer),
        (DeliveryDetails{u"Mona"_s, u"0199 000 1111"_s, u"Nile St. 4"_s, u"fast"_s}));
    // The name is copied over even when the customer has none, so it ends up empty but present,
    // unlike the other three.
    EXPECT_EQ(DeliveryDetails::withCustomerDefaults({}, Customer{}),
        (DeliveryDetails{u""_s, std::nullopt, std::nullopt, std::nullopt}));
}

} // namespace
} // namespace zavod
