/*
 * Builds the minus, quantity and plus control of a cart line and paints it by hand from the active
 * theme. The control keeps no number of its own: a press only runs the callback it was given, and
 * the label changes when the owner calls setQuantity(). The constructor and setQuantity() both
 * format through plainQtyText(), so the text has the same form at first and after an update.
 */
#include "pos/ui/cart_qty_stepper.h"

#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/ui/till_look.h"
#include "products/product_units.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGlyphSize = 16;
constexpr int kQuantityMinimumWidth = 42;

} // namespace

QtyStepButton::QtyStepButton(IconGlyph glyph, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    // An empty callback is allowed: the button still takes clicks, but nothing runs.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
}

void QtyStepButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest no ground is drawn, so the stepper's own shows through; a press tints more strongly
    // (0.12) than hovering (0.07).
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.scheme.onSurface, isDown() ? 0.12 : 0.07));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // Centres the glyph: in a 26 px button it starts (26 - 16) / 2 = 5 px from each edge.
    const QRectF glyph((width() - kGlyphSize) / 2.0, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize);
    paintGlyph(painter, glyph, m_glyph, theme.scheme.onSurface);
}

void QtyStepButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // paintEvent() reads underMouse(), so the tint appears only if entering asks for a repaint.
    update();
}

void QtyStepButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

CartQtyStepper::CartQtyStepper(double quantity, const QString& unit, std::function<void()> increment,
    std::function<void()> decrement, QWidget* parent)
    : QWidget(parent)
{
    m_minus = new QtyStepButton(IconGlyph::minus, std::move(decrement), this);
    m_minus->setObjectName(u"qtyMinus"_s);
    m_plus = new QtyStepButton(IconGlyph::add, std::move(increment), this);
    m_plus->setObjectName(u"qtyPlus"_s);
    m_quantity = new QLabel(plainQtyText(quantity, unit), this);
    m_quantity->setObjectName(u"qtyText"_s);
    m_quantity->setFont(till::font(12.5, QFont::DemiBold));
    m_quantity->setAlignment(Qt::AlignCenter);
    // Short quantities share this width, so the plus button stays put when a step changes the text
    // slightly; longer texts still widen the label.
    m_quantity->setMinimumWidth(kQuantityMinimumWidth);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(m_minus);
    row->addWidget(m_quantity);
    row->addWidget(m_plus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString CartQtyStepper::plainQtyText(double quantity, const QString& unit)
{
    // The number is isolated as left-to-right so that its digits and separators keep their order
    // in right-to-left text; the unit stays outside the isolate.
    return ltrIsolate(formatGroupedQty(quantity)) + u' ' + unitLabel(unit);
}

void CartQtyStepper::setQuantity(double quantity, const QString& unit)
{
    m_quantity->setText(plainQtyText(quantity, unit));
}

QString CartQtyStepper::text() const
{
    return m_quantity->text();
}

void CartQtyStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activeTheme().scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace zavod
