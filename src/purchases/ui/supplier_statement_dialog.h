#pragma once

#include "core/ui/app_dialog.h"
#include "data/settings_repository.h"
#include "purchases/supplier.h"
#include "purchases/supplier_statement_dialog_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;

namespace zavod {

class AppButton;

// Asks for the period of a supplier's statement, then prints it through `printSupplierStatement`,
// which closes the dialog before the print dialog opens. The supplier is the one the dialog was
// opened with: its balance is the closing balance of a period without entries. While the
// statement is being made the period cannot change and the print button takes no presses.
class SupplierStatementDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 380;

    SupplierStatementDialog(const SettingsRepository& settings, Supplier supplier, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused, and deletes it once it has
    // closed.
    static SupplierStatementDialog* open(
        const SettingsRepository& settings, Supplier supplier, QWidget* parent);

    const SupplierStatementDialogState& state() const { return *m_state; }
    AppButton* periodButton() const { return m_period; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* printButton() const { return m_print; }

private:
    QCoro::Task<> pickStatementRange();
    QCoro::Task<> print();
    void render();

    SettingsRepository m_settings;
    Supplier m_supplier;
    std::shared_ptr<SupplierStatementDialogState> m_state;
    AppButton* m_period;
    AppButton* m_cancel;
    AppButton* m_print;
};

} // namespace zavod
