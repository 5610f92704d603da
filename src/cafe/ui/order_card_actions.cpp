/*
 * Gives the order rows their callbacks, which pass the order to the controller directly or through
 * a popup menu. The controller's work is started detached, so no callback waits for its result.
 * Controller and menu parent are held weakly and checked when a callback runs.
 */
#include "cafe/ui/order_card_actions.h"

#include "cafe/orders_board_controller.h"
#include "cafe/ui/orders_tab_list.h"
#include "core/async.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QMenu>

namespace zavod {

using namespace Qt::StringLiterals;

void connectOrderCardActions(
    OrderCardRows& rows, QPointer<OrdersBoardController> controller, QWidget* menuParent)
{
    rows.onOpenDetail = [controller](const Order& order) {
        if (controller) {
            runDetached(u"OrdersBoardController.showOrderDetail"_s, controller->showOrderDetail(order));
        }
    };
    rows.onOpenInPos = [controller](const Order& order) {
        if (controller) {
            runDetached(u"OrdersBoardController.openInPos"_s, controller->openInPos(order));
        }
    };
    QPointer<QWidget> parent(menuParent);
    rows.onActions = [controller, parent](const Order& order, const QPoint& globalPos) {
        if (!controller || !parent) {
            return;
        }
        auto* menu = new QMenu(parent);
        menu->setObjectName(u"orderCardMenu"_s);
        // popup() returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setToolTip(trKey(u"orders.actions"_s));
        const QColor error = activeTheme().scheme.error;
        menu->setStyleSheet(u"QMenu::item { color: %1; }"_s.arg(cssColor(error)));
        QAction* cancel = menu->addAction(glyphIcon(IconGlyph::block, error), trKey(u"orders.cancelOrder"_s));
        cancel->setData(u"cancel"_s);
        // The order is copied, since the reference ends with the callback, and the controller is
        // checked again because it may go away while the menu is open.
        QObject::connect(cancel, &QAction::triggered, menu, [controller, order] {
            if (controller) {
                runDetached(
                    u"OrdersBoardController.onCardAction"_s, controller->onCardAction(u"cancel"_s, order));
            }
        });
        menu->popup(globalPos);
    };
}

} // namespace zavod
