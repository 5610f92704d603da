#pragma once

#include "core/ui/form_dialog.h"
#include "purchases/purchase_form_state.h"
#include "purchases/purchase_product_search.h"
#include "purchases/purchase_variant_selection.h"

#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace zavod {

class AppButton;
class LabeledField;
class PurchaseLinesTable;
class PurchaseProductPicker;
class PurchaseSupplierChoices;
class PurchasesController;

// What the purchase form reads and writes through the purchases screen: the record, the product
// search and the variants of a product. Used only while `context` lives.
struct PurchaseFormSources {
    QPointer<QObject> context;
    PurchaseFormActions::Record record;
    PurchaseProductSearch::Search search;
    PurchaseVariantSelection::Load loadVariants;

    // The screen controller's record, search and variant load.
    static PurchaseFormSources of(PurchasesController* controller);
};

// Records one purchase of goods that arrive together: the product search and the lines on the
// left; the supplier (or none, a walk-in cash purchase), the supplier's invoice number, the
// discount, the totals, the payment made now with its method and the notes on the right. It
// closes with true once a purchase is recorded and with false by its close button or Escape,
// neither of which does anything while the record runs; a click outside does nothing. Enter in a
// field records, except in the product search, where it picks.
class PurchaseFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 980;
    static constexpr int kMaxHeight = 720;
    static constexpr int kSideWidth = 300;

    PurchaseFormDialog(PurchaseFormSources sources, QWidget* parent);

    PurchaseFormState& state() const { return *m_state; }
    PurchaseProductPicker* picker() const { return m_picker; }
    PurchaseLinesTable* lines() const { return m_lines; }
    PurchaseSupplierChoices& supplierChoices() const { return *m_suppliers; }
    QComboBox* supplierChoice() const { return m_supplier; }
    LabeledField* invoiceField() const { return m_invoice; }
    LabeledField* discountField() const { return m_discount; }
    LabeledField* paymentField() const { return m_payment; }
    QComboBox* methodChoice() const { return m_method; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    AppButton* recordButton() const { return m_record; }
    QToolButton* closeButton() const { return m_close; }
    QString subtotalText() const;
    // Empty while the discount row is hidden.
    QString discountText() const;
    QString totalText() const;
    QString unpaidText() const;

    // What the record button does: submits the form and closes it with true once recorded.
    void record();
    void reject() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSide();
    QCoro::Task<> recordAndClose();
    void render();
    void renderSuppliers();

    PurchaseFormSources m_sources;
    PurchaseFormState* m_state;
    PurchaseSupplierChoices* m_suppliers;
    PurchaseProductPicker* m_picker;
    PurchaseLinesTable* m_lines;
    QComboBox* m_supplier = nullptr;
    LabeledField* m_invoice = nullptr;
    LabeledField* m_discount = nullptr;
    LabeledField* m_payment = nullptr;
    QComboBox* m_method = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    AppButton* m_record = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_subtotal = nullptr;
    QWidget* m_discountRow = nullptr;
    QLabel* m_discountValue = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_unpaid = nullptr;
    QPropertyNotifier m_suppliersWatch;
};

// Opens the purchase form over `parent`'s window with the screen's controller; true when a
// purchase was recorded.
QCoro::Task<bool> showPurchaseFormDialog(PurchasesController* controller, QWidget* parent);

} // namespace zavod
