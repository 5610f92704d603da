#pragma once

#include "cafe/delivery_details.h"

#include <QString>

#include <optional>

namespace zavod {

// The customer and delivery details dialog's fields as typed and the rules between them. The
// checks give translated messages.
struct DeliveryDetailsForm {
    QString name;
    QString phone;
    QString address;
    QString notes;
    bool delivery = false; // the phone is required
    bool customerSelected = false; // the till has a customer: the flag stores the address on it
    bool saveFlag = false; // save as customer, or save the address when a customer is selected

    // The typed name and phone are needed to store a new customer from them.
    bool savesNewCustomer() const { return !customerSelected && saveFlag; }
    bool updatesAddress() const { return customerSelected && saveFlag; }

    // "pos.cafe.customerNameRequired" for a blank name when a new customer is to be stored.
    std::optional<QString> nameCheck() const;
    // The shape of a typed phone (a translated message), else "pos.cafe.customerPhoneRequired"
    // for a blank phone in a delivery dialog or when a new customer is to be stored.
    std::optional<QString> phoneCheck() const;
    // The trimmed texts, the phone with its digits made ASCII and each run of blanks one space;
    // blank texts become none.
    DeliveryDetails details() const;
};

} // namespace zavod
