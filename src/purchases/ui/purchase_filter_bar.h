#pragma once

#include "core/ui/app_button.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;

namespace zavod {

class PurchasesController;

// The date range of the purchases list: a button labelled with the range ("purchases.dateRange"
// while none is set) that opens the range picker.
class PurchaseDateRangeButton : public AppButton {
    Q_OBJECT
public:
    explicit PurchaseDateRangeButton(PurchasesController& controller, QWidget* parent = nullptr);

private:
    void render();

    QPointer<PurchasesController> m_controller;
    std::vector<QPropertyNotifier> m_watches;
};

// The filters of the purchases list on lines that wrap when narrow: the supplier (the
// controller's options by name), the status, the date range, and while any filter or the search
// is set, a button that clears them all.
class PurchaseFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSupplierWidth = 240;
    static constexpr int kStatusWidth = 180;

    explicit PurchaseFilterBar(PurchasesController& controller, QWidget* parent = nullptr);

    QComboBox* supplierBox() const { return m_supplier; }
    QComboBox* statusBox() const { return m_status; }
    PurchaseDateRangeButton* dateRangeButton() const { return m_range; }
    AppButton* clearButton() const { return m_clear; }

private:
    void renderSuppliers();
    void renderStatus();
    void renderClear();

    QPointer<PurchasesController> m_controller;
    QComboBox* m_supplier;
    QComboBox* m_status;
    PurchaseDateRangeButton* m_range;
    AppButton* m_clear;
    std::vector<QPropertyNotifier> m_watches;
    bool m_rendering = false;
};

} // namespace zavod
