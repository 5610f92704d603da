#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace zavod {

class AppButton;
class AppDataTable;
class PurchaseFilterBar;
class PurchasesController;

// Opens the purchase form over `parent` for the screen's controller and gives true when a
// purchase was recorded.
using PurchaseFormOpener = std::function<QCoro::Task<bool>(PurchasesController&, QWidget* parent)>;

// The purchases screen: "New purchase" in the header, the filter bar, and one page of purchases
// with their payment and status chips; a row opens the purchase's details. Everything shown
// comes from the controller.
class PurchasesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 900;

    explicit PurchasesView(PurchasesController& controller, QWidget* parent = nullptr);

    // What the new purchase button opens, for every purchases screen made afterwards; until one
    // is installed the button does nothing.
    static void setPurchaseFormOpener(PurchaseFormOpener opener);

    AppButton* newPurchaseButton() const { return m_new; }
    PurchaseFilterBar* filterBar() const { return m_filters; }
    AppDataTable* table() const { return m_table; }
    // Runs the installed form opener; the list follows the new purchase's change events.
    void openPurchaseForm();

private:
    void scheduleRender();
    void render();
    void renderNewButton();

    QPointer<PurchasesController> m_controller;
    AppButton* m_new;
    PurchaseFilterBar* m_filters;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    // A reload changes rows, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
