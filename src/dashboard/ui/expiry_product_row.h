#pragma once

#include "products/product.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace zavod {

class AutoDirectionText;

// One product of an expiry list: its name, how far its expiry lies and its stock, with the
// expiry cell at the end. Runs its tap action when clicked; without one it does not react.
class ExpiryProductRow : public QWidget {
    Q_OBJECT
public:
    ExpiryProductRow(
        const Product& product, int windowDays, std::function<void()> onTap, QWidget* parent = nullptr);

    QString name() const;
    QString detail() const;
    bool isTappable() const { return static_cast<bool>(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onTap;
    AutoDirectionText* m_name;
    QLabel* m_detail;
    bool m_hovered = false;
};

} // namespace zavod
