/*
 * Reads the form's fields without changing them: two checks each give a message or none, and
 * details() converts the text without running either, so callers check first.
 */
#include "cafe/delivery_details_form.h"

#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<QString> DeliveryDetailsForm::nameCheck() const
{
    if (name.trimmed().isEmpty() && savesNewCustomer()) {
        return trKey(u"pos.cafe.customerNameRequired"_s);
    }
    return std::nullopt;
}

std::optional<QString> DeliveryDetailsForm::phoneCheck() const
{
    // A typed phone is checked even when none is required.
    if (!phone.trimmed().isEmpty()) {
        return validatePhone(phone);
    }
    if (delivery || savesNewCustomer()) {
        return trKey(u"pos.cafe.customerPhoneRequired"_s);
    }
    return std::nullopt;
}

DeliveryDetails DeliveryDetailsForm::details() const
{
    return {emptyToNull(name), emptyToNull(collapseSpaces(phone)), emptyToNull(address), emptyToNull(notes)};
}

} // namespace zavod
