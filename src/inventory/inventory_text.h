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

// Which way a movement type moves stock, for its colour: purchase, in and return bring goods in;
// sale, out and damage take them out; a transfer moves them; adjustments and unknown types are
// neutral.
enum class MovementTone { incoming, outgoing, moving, neutral };
MovementTone movementTypeTone(const QString& type);

struct StockItem;
struct StockMovement;

// The line under a stock item's name: its barcode (or "inventory.common.noBarcode"), " · ",
// the translation of `stockLabelKey`, " ", the isolated stock and the unit's label.
QString stockItemDetails(const StockItem& item, const QString& stockLabelKey);

// The product cell of a journal row: the product's name from `names` ("…" when it is missing,
// as for a product removed since), then " — " and the variant's name when the row has one.
QString movementProductLabel(const StockMovement& movement, const QHash<QString, QString>& names);

// How much a low item lacks to reach its low-stock level: the level minus the stock when that is
// above 0, rounded to 1e-9 so that the difference of two decimals does not show binary noise;
// none otherwise.
std::optional<double> lowStockShortfall(const StockItem& item);
// The stock of the low-stock list's rows: the isolated quantity, a space and the unit's label.
QString stockWithUnit(const StockItem& item);

} // namespace zavod
