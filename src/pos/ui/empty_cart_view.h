#pragma once

#include <QWidget>

namespace zavod {

// What the cart list shows before the first line: a cart icon, "pos.cartEmpty" and a hint,
// centred.
class EmptyCartView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyCartView(QWidget* parent = nullptr);
};

} // namespace zavod
