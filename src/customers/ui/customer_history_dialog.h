#pragma once

#include "core/debouncer.h"
#include "core/ui/app_dialog.h"
#include "customer_accounts/customer.h"

#include <QPointer>
#include <QProperty>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class CustomerHistoryController;
class CustomerSaleRow;
class PaginationBar;

// The purchase history of one customer over its controller: the customer's name, phone, address
// and notes, the number of sales, one unfoldable row per sale of the page and the pagination bar
// when there is more than one page. A press outside it closes it.
class CustomerHistoryDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;
    static constexpr int kMaxHeight = 680;

    CustomerHistoryDialog(CustomerHistoryController& controller, QWidget* parent);

    QLabel* nameLabel() const { return m_name; }
    QLabel* phoneLabel() const { return m_phone; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* closeButton() const { return m_close; }
    // The state as last drawn: the rows of the page, or the centred text when it has none.
    const std::vector<CustomerSaleRow*>& rows() const { return m_rows; }
    QLabel* emptyLabel() const { return m_empty; }
    PaginationBar* pagination() const { return m_pages; }
    QStringList infoLines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRender();
    void render();

    QPointer<CustomerHistoryController> m_controller;
    QLabel* m_name;
    QLabel* m_phone;
    QVBoxLayout* m_info;
    QLabel* m_count;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QLabel* m_empty = nullptr;
    PaginationBar* m_pages;
    std::vector<CustomerSaleRow*> m_rows;
    QSet<QString> m_unfolded;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

// Shows the purchase history of `customer` over `parent` and completes once it has closed. Its
// controller is registered under "history-<id>" while it is open and removed afterwards, also
// when showing fails (the failure is passed on).
QCoro::Task<> showCustomerHistory(Customer customer, QWidget* parent = nullptr);

} // namespace zavod
