#pragma once

#include <QFrame>

class QLabel;

namespace zavod {

struct Customer;

// The customer the account dialog is about: the name and what they owe, in the error colour
// while they owe the shop.
class CustomerBalanceBanner : public QFrame {
    Q_OBJECT
public:
    explicit CustomerBalanceBanner(const Customer& customer, QWidget* parent = nullptr);

    QLabel* balanceLabel() const { return m_balance; }

private:
    QLabel* m_balance;
};

} // namespace zavod
