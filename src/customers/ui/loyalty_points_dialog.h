#pragma once

#include "core/ui/form_dialog.h"
#include "customer_accounts/customer.h"
#include "customers/customer_form_rules.h"

#include <QPointer>

class QLabel;

namespace zavod {

class CustomersController;
class LabeledField;
class SegmentedChoice;

// Adds loyalty points to a customer by hand or redeems some of those held.
class LoyaltyPointsDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 400;

    LoyaltyPointsDialog(CustomersController* controller, Customer customer, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static LoyaltyPointsDialog* open(CustomersController* controller, Customer customer, QWidget* parent);

    LoyaltyMode mode() const;
    void setMode(LoyaltyMode mode);
    QLabel* currentPointsLabel() const { return m_current; }
    SegmentedChoice* modeChoice() const { return m_mode; }
    LabeledField* pointsField() const { return m_points; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();
    void renderMode();

    QPointer<CustomersController> m_controller;
    Customer m_customer;
    QLabel* m_current;
    SegmentedChoice* m_mode;
    LabeledField* m_points;
};

} // namespace zavod
