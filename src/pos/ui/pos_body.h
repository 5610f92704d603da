#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

namespace zavod {

class CartPanel;
class NoShiftBanner;
class PosController;
class ProductGrid;

// The till under the page header: the no-shift banner while the cashier has no open shift, the
// product grid and the cart panel. F2, F4 and F6 act while the focus is inside it and go no
// further.
class PosBody : public QWidget {
    Q_OBJECT
public:
    PosBody(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    // Null while a shift is open.
    NoShiftBanner* banner() const { return m_banner; }
    ProductGrid* grid() const { return m_grid; }
    CartPanel* cartPanel() const { return m_cart; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void renderBanner();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    NoShiftBanner* m_banner = nullptr;
    ProductGrid* m_grid;
    CartPanel* m_cart;
    QPropertyNotifier m_shiftWatch;
};

} // namespace zavod
