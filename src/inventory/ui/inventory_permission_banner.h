#pragma once

#include <QFrame>

class QLabel;

namespace zavod {

// The amber strip over a stock action form for a user who may look but not change stock.
class InventoryPermissionBanner : public QFrame {
    Q_OBJECT
public:
    explicit InventoryPermissionBanner(QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* m_text;
};

} // namespace zavod
