/*
 * Provides a small menu button whose entries start order actions on the controller. The order is
 * read only while the menu is built, and the entries later act through the controller and not on
 * that order, so a different order needs a new button. Each action starts a detached coroutine,
 * and the menu does not wait for its outcome.
 */
#include "pos/ui/order_actions_menu.h"

#include "cafe/order.h"
#include "core/async.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"

#include <QMenu>

namespace zavod {

using namespace Qt::StringLiterals;

OrderActionsMenu::OrderActionsMenu(PosController& controller, const Order& order, QWidget* parent)
    : QToolButton(parent)
    , m_controller(&controller)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"orderActionsMenu"_s);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    setIcon(glyphIcon(IconGlyph::moreVertical, theme.scheme.onSurfaceVariant));
    setToolTip(trKey(u"pos.cafe.orderActions"_s));
    setCursor(Qt::PointingHandCursor);
    // The button has no action of its own, so a press opens the menu at once; the style below
    // drops the arrow that Qt would add beside the icon.
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"orderActionsPopup"_s);
    // Without a table there is nothing to move, and `m_move` stays null.
    if (order.isDineIn()) {
        m_move = menu->addAction(
            glyphIcon(IconGlyph::table, theme.scheme.onSurface), trKey(u"pos.cafe.moveToTable"_s));
        connect(m_move, &QAction::triggered, this, [this] {
            if (m_controller) {
                runDetached(u"OrderActionsMenu.moveToTable"_s, m_controller->chooseTable(true));
            }
        });
    }
    m_cancel = menu->addAction(
        glyphIcon(IconGlyph::block, theme.scheme.error), trKey(u"pos.cafe.cancelOrderTitle"_s));
    connect(m_cancel, &QAction::triggered, this, [this] {
        // The pointer is tested at the time of the click, as the button may outlive the
        // controller.
        if (m_controller) {
            runDetached(u"OrderActionsMenu.cancelOrder"_s, m_controller->askCancelCurrentOrder());
        }
    });
    setMenu(menu);
}

} // namespace zavod
