/*
 * Shows the order types as tiles and passes a tap to the controller. A tap does not select the
 * tile itself: the controller picks the type, and `refresh` then copies its type and saved order
 * into the tiles' selected and enabled states. Nothing here watches the controller, so the owner
 * has to call `refresh` after a change. Each tile paints itself from one progress value, 0 to 1,
 * that blends between the outlined and the filled look.
 */
#include "pos/ui/order_type_selector.h"

#include "cafe/order.h"
#include "core/async.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGlyph = 19;
constexpr qreal kLabelSize = 12;
constexpr qreal kBorder = 1.4;
constexpr qreal kDisabledOpacity = 0.4;
constexpr int kAnimationMs = 200;
// The order here is the order of the tiles on screen.
const QStringList kTypes{u"dine_in"_s, u"takeaway"_s, u"delivery"_s};

QColor mix(const QColor& from, const QColor& to, qreal progress)
{
    // QColor's channels are floats.
    const auto t = static_cast<float>(progress);
    // Each channel moves in a straight line, alpha included: halfway from 0.2 to 1.0 is 0.2 + 0.8
    // * 0.5 = 0.6.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

OrderTypeOption::OrderTypeOption(const QString& type, QWidget* parent)
    : QAbstractButton(parent)
    , m_type(type)
{
    setObjectName(u"orderType_"_s + type);
    setText(orderTypeLabel(type));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    // The label's length has no say in the width, so the equal stretch in the selector's row gives
    // equal tiles.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_fill.setDuration(kAnimationMs);
    m_fill.setStartValue(0.0);
    m_fill.setEndValue(1.0);
    connect(&m_fill, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void OrderTypeOption::setSelected(bool selected)
{
    // `refresh` sets the state on all tiles each time; without this exit an unchanged tile would
    // replay its animation.
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    // Started from a stopped state, the animation runs from 0 upwards when selecting and from 1
    // downwards when deselecting, so a change halfway through starts again from that end.
    m_fill.stop();
    m_fill.setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (isVisible()) {
        m_fill.start();
    } else {
        // A tile that is not on screen jumps to its final look instead of animating unseen.
        m_fill.setCurrentTime(selected ? kAnimationMs : 0);
    }
    update();
}

QSize OrderTypeOption::sizeHint() const
{
    return {96, kHeight};
}

QSize OrderTypeOption::minimumSizeHint() const
{
    return {48, kHeight};
}

void OrderTypeOption::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    const QColor colour = orderTypeColor(m_type);
    // The animated value counts only while the animation runs; at rest the selected flag alone
    // decides the look.
    const qreal t = m_fill.state() == QAbstractAnimation::Running ? m_fill.currentValue().toReal()
                                                                  : (m_selected ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Set before anything is drawn, so it dims fill, outline, icon and label alike.
        painter.setOpacity(kDisabledOpacity);
    }
    // A stroke is centred on its path; moving the path in by half of 1.4 px keeps the outline
    // inside the tile.
    const QRectF box = QRectF(rect()).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, theme.button.radius, theme.button.radius);
    painter.fillPath(shape, withOpacity(colour, t));
    // The outline fades out as the fill fades in, and at full fill it is left out.
    if (t < 1.0) {
        painter.setPen(QPen(withOpacity(colour, 1.0 - t), kBorder));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme.scheme.primary, 2.0));
        painter.drawPath(shape);
    }
    // Icon and label go from the type's colour on the bare tile to white on the filled one.
    const QColor ink = mix(colour, Qt::white, t);
    const QFont font = till::font(kLabelSize, QFont::Bold);
    QFontMetrics metrics(font);
    QFont shownFont = font;
    // Shrunk to fit: a long translation gets a smaller type, not a cut.
    const int room = width() - 8;
    // Steps down from 12 by 0.5, and 8.5 is the smallest size tried. A label that is still too
    // wide at that size is cut with an ellipsis when drawn.
    for (qreal size = kLabelSize; size > 8 && metrics.horizontalAdvance(text()) > room; size -= 0.5) {
        shownFont = till::font(size, QFont::Bold);
        metrics = QFontMetrics(shownFont);
    }
    const int textHeight = metrics.height();
    // Centres icon, 2 px gap and label as one block: with a 15 px label, (44 - 19 - 2 - 15) / 2 =
    // 4, so the icon starts at 4 and the label at 25.
    const int top = (height() - kGlyph - 2 - textHeight) / 2;
    paintGlyph(painter, QRectF((width() - kGlyph) / 2.0, top, kGlyph, kGlyph), orderTypeGlyph(m_type), ink);
    painter.setFont(shownFont);
    painter.setPen(ink);
    painter.drawText(QRect(4, top + kGlyph + 2, width() - 8, textHeight), Qt::AlignCenter,
        metrics.elidedText(text(), Qt::ElideRight, room));
}

void OrderTypeOption::keyPressEvent(QKeyEvent* event)
{
    // Enter is offered as a click first; other keys, such as Space, keep the button's usual
    // handling.
    if (clickOnEnter(*this, event)) {
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

OrderTypeSelector::OrderTypeSelector(PosController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(u"orderTypeSelector"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const QString& type : kTypes) {
        auto* option = new OrderTypeOption(type);
        connect(option, &QAbstractButton::clicked, this, [this, option] {
            // Picking the current type again would change nothing, so it does not reach the
            // controller.
            if (!m_controller || option->isSelected()) {
                return;
            }
            runDetached(u"OrderTypeSelector.pickOrderType"_s, m_controller->pickOrderType(option->type()));
        });
        row->addWidget(option, 1);
        m_options << option;
    }
    refresh();
}

bool OrderTypeSelector::optionEnabled(
    const QString& type, const QString& currentType, const std::optional<Order>& saved)
{
    const QString dineIn = u"dine_in"_s;
    // With a saved takeaway order, delivery passes the last test and dine-in fails it. With a
    // saved dine-in order the last test fails for each type, which leaves only the current one.
    return !saved || type == currentType || (!saved->isDineIn() && type != dineIn);
}

OrderTypeOption* OrderTypeSelector::option(const QString& type) const
{
    for (OrderTypeOption* option : m_options) {
        if (option->type() == type) {
            return option;
        }
    }
    // Null for a type that has no tile, so callers have to check.
    return nullptr;
}

void OrderTypeSelector::refresh()
{
    if (!m_controller) {
        return;
    }
    const QString current = m_controller->orderType.value();
    // Taken once, so that all tiles are judged against the same type and order.
    const std::optional<Order> saved = m_controller->currentOrder.value();
    for (OrderTypeOption* option : m_options) {
        option->setSelected(option->type() == current);
        option->setEnabled(optionEnabled(option->type(), current, saved));
    }
}

} // namespace zavod
