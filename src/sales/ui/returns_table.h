#pragma once

#include "core/debouncer.h"
#include "sales/sale_return.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <vector>

namespace zavod {

class AppDataTable;
class SalesHistoryController;

// The returns of the current page, with two actions per row: open the sale it was taken from,
// and print its receipt again. Scrolls sideways below 900 px.
class ReturnsTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 900;
    static constexpr int kActionsColumnWidth = 76;

    using ReprintAction = std::function<void(const SaleReturn&)>;

    explicit ReturnsTable(SalesHistoryController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    // What the reprint button of a row runs; without one the button is disabled.
    void setReprintAction(ReprintAction action);

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    QWidget* rowActions(const SaleReturn& saleReturn);

    QPointer<SalesHistoryController> m_controller;
    AppDataTable* m_table;
    ReprintAction m_reprint;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
