#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace zavod {

// A typed quantity: the trimmed text as a decimal number of 0 or more; none for an empty text,
// a text that is no number, or a negative one.
std::optional<double> parseQuantity(const QString& text);

// The translated name of a stored movement type ("in" … "return"); any other text unchanged.
QString movementTypeLabel(const QString& type);

struct StockMovement;

// The product cell of a journal row: the product's name from `names` ("…" when it is missing,
// as for a product removed since), then " — " and the variant's name when the row has one.
QString movementProductLabel(const StockMovement& movement, const QHash<QString, QString>& names);

} // namespace zavod
