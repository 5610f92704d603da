#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

namespace zavod {

class AppButton;
class CustomerDetailPanel;
class CustomerListPanel;
class CustomersController;

// The customers screen: "New customer" in the header, the list and, once a customer is picked,
// the detail panel beside it.
class CustomersView : public QWidget {
    Q_OBJECT
public:
    explicit CustomersView(CustomersController& controller, QWidget* parent = nullptr);

    AppButton* newCustomerButton() const { return m_newCustomer; }
    CustomerListPanel* listPanel() const { return m_list; }
    CustomerDetailPanel* detailPanel() const { return m_detail; }

private:
    void renderPermission();

    QPointer<CustomersController> m_controller;
    AppButton* m_newCustomer;
    CustomerListPanel* m_list;
    CustomerDetailPanel* m_detail;
    QPropertyNotifier m_permissionWatch;
};

} // namespace zavod
