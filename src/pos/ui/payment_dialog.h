#pragma once

#include "core/ui/app_dialog.h"
#include "pos/payment_dialog_state.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zavod {

class AppButton;
class CharacterFilter;
class PosController;

// Splits the amount due over payment rows of cash, card, credit and other, shows what is
// tendered, on credit, remaining and the change, and completes the sale through the
// controller's checkout; it closes once the sale is saved and keeps its rows when the checkout
// refuses. A click outside does nothing; Enter in a field does not complete.
class PaymentDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;
    static constexpr int kRowsMaxHeight = 320;

    PaymentDialog(PosController& controller, QWidget* parent);
    ~PaymentDialog() override;

    const PaymentDialogState& state() const { return m_state; }

    void addRow(const QString& method);
    void removeRow(int row);
    void fillRemaining(int row);
    // The complete button's action.
    void complete();

    // The controls, for tests and screenshots.
    int rowCount() const { return int(m_rows.size()); }
    QLineEdit* amountEdit(int row) const { return m_rows.at(row).amount; }
    // Null for cash and credit rows.
    QLineEdit* referenceEdit(int row) const { return m_rows.at(row).reference; }
    QAction* fillAction(int row) const { return m_rows.at(row).fill; }
    // Null while there is only one row.
    QAbstractButton* removeButton(int row) const { return m_rows.at(row).remove; }
    AppButton* addMethodButton(const QString& method) const;
    AppButton* completeButton() const { return m_complete; }
    AppButton* cancelButton() const { return m_cancel; }
    QString customerText() const;
    QString tenderedText() const;
    // Empty while the line is hidden.
    QString onCreditText() const;
    QString remainingText() const;
    QString changeText() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter anywhere in the dialog (the amount fields pass it on) completes the sale when the
    // complete button would.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct RowWidgets {
        QWidget* frame = nullptr;
        QLineEdit* amount = nullptr;
        CharacterFilter* filter = nullptr;
        QLineEdit* reference = nullptr;
        QAction* fill = nullptr;
        QAbstractButton* remove = nullptr;
    };

    QWidget* buildTitle();
    QWidget* buildDuePanel();
    QWidget* buildAddButtons();
    QWidget* buildSummary();
    QWidget* buildActions();
    RowWidgets buildRow(int row);
    void rebuildRows();
    void refresh();
    void updateCustomer();
    void updateBusy();
    QCoro::Task<> completeWith(QList<PaymentDraft> payments);

    QPointer<PosController> m_controller;
    PaymentDialogState m_state;
    QList<RowWidgets> m_rows;
    QList<std::pair<QString, AppButton*>> m_addButtons;
    QLabel* m_customer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QLabel* m_tendered = nullptr;
    QWidget* m_creditLine = nullptr;
    QLabel* m_credit = nullptr;
    QWidget* m_remainingLine = nullptr;
    QLabel* m_remaining = nullptr;
    QWidget* m_changeLine = nullptr;
    QLabel* m_change = nullptr;
    AppButton* m_cancel = nullptr;
    AppButton* m_complete = nullptr;
    QPropertyNotifier m_customerWatch;
    QPropertyNotifier m_busyWatch;
};

// Shows the dialog for the controller with the scanner paused, and completes once it has closed.
QCoro::Task<> showPaymentDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
