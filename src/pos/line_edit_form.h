#pragma once

#include "sales/cart_line.h"

#include <QString>

#include <optional>

namespace zavod {

// The text of a till number field read as a real number: digits with at most one point, at least
// one digit ("5." and ".5" read; "." and "1.2.3" do not). Blanks around it and "," grouping, as
// amounts are written, are ignored. None for anything else.
std::optional<double> readTillNumber(const QString& text);

// What a line edit hands to the controller.
struct LineEditValues {
    double qty = 0;
    qint64 unitPrice = 0;
    qint64 discount = 0;
    std::optional<QString> notes; // none outside café mode: the note is left alone
};

// The fields of the cart line editor as typed, their checks and the values they give. The checks
// give message keys; the controller checks the rules of the line again.
struct LineEditForm {
    static constexpr int kMaxNoteLength = 120;

    QString quantity;
    QString unitPrice;
    QString discount;
    QString note;
    bool canDiscount = false; // the signed-in user may discount: the discount field is enabled
    bool cafe = false; // the note field is shown and edits the line's note

    // The texts the editor opens with: the quantity without needless decimals, the price and the
    // discount as amounts without the currency symbol, the note or nothing.
    static LineEditForm of(const CartLine& line, bool canDiscount, bool cafe);

    // "pos.enterNumber", "pos.mustBeGreaterThanZero" or none.
    std::optional<QString> quantityCheck() const;
    // "pos.enterPrice", "pos.invalidAmount" or none.
    std::optional<QString> unitPriceCheck() const;
    // "pos.invalidAmount" for a non-blank text that is no number, only with the permission.
    std::optional<QString> discountCheck() const;

    // The values of checked fields. Without the permission the discount is 0. Throws
    // ValidationException "Invalid amount: <text>" for a price or discount that reads as a number
    // but not as money, such as "5.".
    LineEditValues values() const;
};

// The line under the price field of a line with add-ons: "pos.addonsPerUnit" with the add-ons'
// price per unit, then their names in brackets, joined as the interface language joins a list.
// Empty for a line without add-ons.
QString addonsPerUnitNote(const QList<LineAddon>& addons);

} // namespace zavod
