/*
 * Lays out the table part of the header from the order it is given at construction. Without an
 * order it holds one button and stops there; with one it adds the tile, number, status, open time,
 * menu, waiter and guests. Both the button and the tile start the same table choice on the
 * controller. The order is read in the constructor only, and afterwards the open time is refreshed
 * by a periodic callback, which showEvent() tells when the field appears.
 */
#include "pos/ui/table_field.h"

#include "cafe/order.h"
#include "cafe/order_status_display.h"
#include "cafe/periodic_rebuild.h"
#include "cafe/table_with_order.h"
#include "cafe/ui/status_badges.h"
#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/guests_field.h"
#include "pos/ui/header_outline_button.h"
#include "pos/ui/order_actions_menu.h"
#include "pos/ui/till_look.h"
#include "pos/ui/waiter_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDineIn = u"dine_in"_s;

// The saved order's table: its name in white on the dine-in colour.
class TableNameTile : public QAbstractButton {
public:
    explicit TableNameTile(const QString& name, QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(u"tableNameTile"_s);
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setMinimumWidth(64);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(till::font(18, QFont::Bold)).horizontalAdvance(text());
        // The 28 pixels are room around the text, and the result is kept between 64 and 140. A 20
        // pixel name gives 48 and is raised to 64, an 80 pixel name gives 108, and a 130 pixel
        // name gives 158 and is cut to 140.
        return {qBound(64, textWidth + 28, 140), 48};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), theme.button.radius, theme.button.radius);
        QColor fill = orderTypeColor(kDineIn);
        if (isDown()) {
            fill = fill.darker(115);
        }
        painter.fillPath(shape, fill);
        if (hasFocus()) {
            painter.setPen(QPen(theme.scheme.primary, 2.0));
            painter.drawPath(shape);
        }
        // Must be the same font as in sizeHint(), or the measured width would not fit the drawn
        // name.
        const QFont font = till::font(18, QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The 16 pixels taken off for eliding are the 8 pixel insets on both sides, so a name too
        // long for the tile ends in an ellipsis inside them.
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
            QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 16));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is tried first and ends the handling when it clicked the tile. Other keys go to
        // the base class, which handles Space.
        if (clickOnEnter(*this, event)) {
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

TableField::TableField(
    PosController& controller, const std::optional<Order>& order, RebuildTimer* timer, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(u"tableField"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The weak pointer is checked at the time of the click, since the controller may have gone by
    // then. The choice is detached, so the click handler returns without waiting for it.
    const auto openChooser = [this] {
        if (m_controller) {
            runDetached(u"TableField.chooseTable"_s, m_controller->chooseTable(false));
        }
    };
    if (!order) {
        auto* button = new HeaderOutlineButton(IconGlyph::table, trKey(u"pos.cafe.chooseTable"_s), 44);
        button->setObjectName(u"chooseTableButton"_s);
        button->setBorderColor(orderTypeColor(kDineIn));
        connect(button, &QAbstractButton::clicked, this, openChooser);
        m_choose = button;
        column->addWidget(button);
        // The early return leaves the label, menu, waiter, guests and rebuild pointers null, so
        // callers must check them when there is no order.
        return;
    }

    const QString tableName = order->tableName.value_or(QString()).trimmed();
    // A missing name and one of blanks only both come out empty after trimming and show as a dash,
    // so the tile never lacks text.
    m_choose = new TableNameTile(tableName.isEmpty() ? u"—"_s : tableName);
    connect(m_choose, &QAbstractButton::clicked, this, openChooser);

    auto* number = new QLabel(shortOrderNumber(order->orderNo));
    number->setObjectName(u"orderNumber"_s);
    number->setFont(till::font(14, QFont::Bold));
    OrderStatusBadge* status = tableStatusBadge(tableStatusOfOrder(order));
    status->setObjectName(u"tableStatusBadge"_s);
    auto* numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->setSpacing(6);
    numberRow->addWidget(number);
    numberRow->addWidget(status);
    numberRow->addStretch(1);
    m_openFor = new QLabel;
    m_openFor->setObjectName(u"openFor"_s);
    m_openFor->setFont(till::font(11.5));
    setStyleRole(m_openFor, u"muted"_s);
    m_rebuild = new PeriodicRebuild(
        m_openFor, order->openedAt,
        [label = m_openFor](std::chrono::milliseconds elapsed) {
            label->setText(trKey(u"pos.cafe.openFor"_s, {{u"time"_s, formatOpenDuration(elapsed)}}));
        },
        timer);
    auto* facts = new QVBoxLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(2);
    facts->addLayout(numberRow);
    facts->addWidget(m_openFor);
    m_menu = new OrderActionsMenu(controller, *order);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    top->addWidget(m_choose);
    // The stretch gives the spare width to the facts, which keeps the menu at the far end of the
    // row.
    top->addLayout(facts, 1);
    top->addWidget(m_menu, 0, Qt::AlignTop);

    m_waiter = new WaiterField(controller, *order);
    m_guests = new GuestsField(controller, order->guests);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    bottom->addWidget(m_waiter, 1);
    bottom->addWidget(m_guests);

    column->addLayout(top);
    column->addLayout(bottom);
}

void TableField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Null when the field was built without an order, as there is then no open time to refresh.
    if (m_rebuild) {
        m_rebuild->shown();
    }
}

} // namespace zavod
