#pragma once

#include "core/debouncer.h"

#include <QFrame>
#include <QPointer>
#include <QProperty>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class AppButton;
class CustomersController;
class PaginationBar;

// The selected customer beside the list: a header with the avatar, name and phone and a close
// button, then the profile, credit, loyalty, statement, account entries and sales, each in its
// card. Hidden while no customer is selected. Everything shown is the controller's.
class CustomerDetailPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 420;

    explicit CustomerDetailPanel(CustomersController& controller, QWidget* parent = nullptr);

    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* phoneLabel() const { return m_phone; }
    QToolButton* closeButton() const { return m_close; }
    // The parts of the sections as last drawn; null when not drawn (the buttons of those who may
    // not manage customers).
    QLabel* balanceValue() const { return m_balance; }
    QLabel* limitValue() const { return m_limit; }
    QLabel* availableValue() const { return m_available; }
    QLabel* pointsValue() const { return m_points; }
    AppButton* receivePaymentButton() const { return m_receive; }
    AppButton* adjustButton() const { return m_adjust; }
    AppButton* manageLoyaltyButton() const { return m_manageLoyalty; }
    AppButton* statementButton() const { return m_statement; }
    PaginationBar* transactionsPagination() const { return m_transactionsPages; }
    PaginationBar* salesPagination() const { return m_salesPages; }
    int transactionRowCount() const { return m_transactionRows; }
    int saleRowCount() const { return m_saleRows; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void scheduleRender();
    void render();
    QWidget* profileSection();
    QWidget* creditSection(bool mayManage);
    QWidget* loyaltySection(bool mayManage);
    QWidget* statementSection();
    QWidget* transactionsSection();
    QWidget* salesSection();
    void clearParts();

    QPointer<CustomersController> m_controller;
    QLabel* m_avatar;
    QLabel* m_name;
    QLabel* m_phone;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QLabel* m_balance = nullptr;
    QLabel* m_limit = nullptr;
    QLabel* m_available = nullptr;
    QLabel* m_points = nullptr;
    AppButton* m_receive = nullptr;
    AppButton* m_adjust = nullptr;
    AppButton* m_manageLoyalty = nullptr;
    AppButton* m_statement = nullptr;
    PaginationBar* m_transactionsPages = nullptr;
    PaginationBar* m_salesPages = nullptr;
    int m_transactionRows = 0;
    int m_saleRows = 0;
    std::vector<QPropertyNotifier> m_watches;
    // A selection changes the record, both lists and their totals one after another: they are
    // drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
