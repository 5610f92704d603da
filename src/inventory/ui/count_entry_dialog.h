#pragma once

#include "core/ui/app_dialog.h"
#include "inventory/inventory_audit.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace zavod {

class AppButton;
class QuantityField;

// Asks for the counted quantity of one line of a stock count. Save closes it with the number only
// when the text reads as one (not empty, not negative); otherwise it stays open without a word.
// Enter in the field does not save: a scanner's Enter must not store a half-typed count.
class CountEntryDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 360;

    CountEntryDialog(const InventoryAuditItem& line, QWidget* parent);

    // The number saved; none until Save has closed the dialog.
    std::optional<double> counted() const { return m_counted; }
    QString title() const;
    QLabel* expectedLabel() const { return m_expected; }
    QuantityField* quantityField() const { return m_quantity; }
    AppButton* saveButton() const { return m_save; }
    AppButton* cancelButton() const { return m_cancel; }

    // What the save button does.
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_expected;
    QuantityField* m_quantity;
    AppButton* m_save;
    AppButton* m_cancel;
    std::optional<double> m_counted;
};

// Opens the dialog over `parent` with the barcode scanner paused while it is open; the counted
// quantity, or none when it was cancelled or dismissed.
QCoro::Task<std::optional<double>> showCountEntryDialog(QWidget* parent, InventoryAuditItem line);

} // namespace zavod
