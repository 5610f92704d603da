#pragma once

#include "inventory/stock_item.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class StockActionsController;

// The stock item a stock action form works on, kept fresh: after a change of stock the form
// reads the item's row again, and the row replaces the selection only while the user still has
// the same item chosen. Owned by its form, so an answer that arrives after the form has gone is
// dropped. UI thread only.
class StockSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QProperty<std::optional<StockItem>> item;

    void choose(StockItem chosen) { item = std::move(chosen); }
    void clear() { item = std::nullopt; }

    // Reads the selected item's row; true when it replaced the selection. Nothing without a
    // selection, when the row is gone or could not be read, or when another item (or none) has
    // been chosen in the meantime.
    QCoro::Task<bool> refresh(StockActionsController& actions);
    // Refreshes on every raise of the actions' `refreshTick` from now on, for as long as this
    // selection lives.
    void follow(StockActionsController& actions);

private:
    QCoro::Task<> refreshOnTick();

    QPointer<StockActionsController> m_followed;
    QPropertyNotifier m_tickWatch;
};

} // namespace zavod
