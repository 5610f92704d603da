#pragma once

#include <QPointer>

class QWidget;

namespace zavod {

class OrderCardRows;
class OrdersBoardController;

// Hands the taps on the cards to the board: a card shows its order in detail, "Open in POS"
// opens it in the till, and the actions menu (opened over `menuParent`) offers to cancel it.
void connectOrderCardActions(
    OrderCardRows& rows, QPointer<OrdersBoardController> controller, QWidget* menuParent);

} // namespace zavod
