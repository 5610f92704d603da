#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace zavod {

class AppButton;
class SalesDateRangeButton;
class SalesHistoryController;

// What narrows the lists of the open tab: the date range on both; on the invoices tab the status,
// the customer and, for everyone but a cashier, the cashier; and "Clear filters" while any is set.
class SalesFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusWidth = 180;
    static constexpr int kCustomerWidth = 220;
    static constexpr int kCashierWidth = 200;

    explicit SalesFilterBar(SalesHistoryController& controller, QWidget* parent = nullptr);

    SalesDateRangeButton* rangeButton() const { return m_range; }
    QComboBox* statusChoice() const { return m_status; }
    QWidget* statusField() const { return m_statusField; }
    QWidget* customerField() const { return m_customerField; }
    QLabel* customerName() const { return m_customerName; }
    QToolButton* customerClear() const { return m_customerClear; }
    QToolButton* customerSearch() const { return m_customerSearch; }
    QComboBox* cashierChoice() const { return m_cashier; }
    QWidget* cashierField() const { return m_cashierField; }
    AppButton* clearButton() const { return m_clear; }

    // Opens the customer dialog; a customer picked there filters the invoices.
    void chooseCustomer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* customerBox();
    void scheduleRender();
    void render();
    void renderCustomerName();

    QPointer<SalesHistoryController> m_controller;
    SalesDateRangeButton* m_range;
    QWidget* m_statusField;
    QComboBox* m_status;
    QWidget* m_customerField;
    QLabel* m_customerName = nullptr;
    QToolButton* m_customerClear = nullptr;
    QToolButton* m_customerSearch = nullptr;
    QWidget* m_cashierField;
    QComboBox* m_cashier;
    AppButton* m_clear;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
