#pragma once

#include "core/ui/app_dialog.h"
#include "customer_accounts/customer.h"

#include <QList>
#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zavod {

class CustomerFilterDialogState;
class ProgressRing;
class SalesHistoryController;
class ScannerInputService;

// Picks the customer whose invoices the list shows: the first active customers by name at once,
// then those whose name or phone begins with the text typed. A tap on a result closes the dialog
// with it; a tap beside the dialog closes it with nothing. The barcode scanner is paused while it
// is open, so a reader's keystrokes reach the field.
class CustomerFilterDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;
    static constexpr int kMaxHeight = 520;

    CustomerFilterDialog(SalesHistoryController& controller, QWidget* parent);
    ~CustomerFilterDialog() override;

    std::optional<Customer> picked() const { return m_picked; }
    CustomerFilterDialogState& state() const { return *m_state; }
    QLineEdit* searchEdit() const { return m_search; }
    QList<QAbstractButton*> resultRows() const { return m_rows; }
    QLabel* noResults() const { return m_none; }
    ProgressRing* progress() const { return m_progress; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);
    void render();
    void pick(const Customer& customer);

    CustomerFilterDialogState* m_state;
    QLineEdit* m_search;
    ProgressRing* m_progress;
    QLabel* m_none;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    QList<QAbstractButton*> m_rows;
    std::optional<Customer> m_picked;
    QPointer<ScannerInputService> m_pausedScanner;
    bool m_searchedOnce = false;
    std::vector<QPropertyNotifier> m_watches;
};

// Opens the dialog over `parent` and filters the invoices by the customer picked; a dialog
// closed without a pick changes nothing.
QCoro::Task<> pickCustomerFilter(QPointer<SalesHistoryController> controller, QPointer<QWidget> parent);

} // namespace zavod
