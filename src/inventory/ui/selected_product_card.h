#pragma once

#include "inventory/stock_item.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace zavod {

class AppButton;
class AutoDirectionText;

// The item a stock action form works on: its name, barcode, current stock with unit and price,
// a change action and a clear action.
class SelectedProductCard : public QFrame {
    Q_OBJECT
public:
    SelectedProductCard(std::function<void()> change, std::function<void()> clear, QWidget* parent = nullptr);

    void setItem(const StockItem& item);

    QString name() const;
    QString details() const;
    AppButton* changeButton() const { return m_change; }
    QToolButton* clearButton() const { return m_clear; }

private:
    AutoDirectionText* m_name;
    QLabel* m_details;
    AppButton* m_change;
    QToolButton* m_clear;
};

} // namespace zavod
