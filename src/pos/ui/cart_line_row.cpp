/*
 * Shows one cart line and sends its buttons and clicks to the controller or the line editor,
 * addressed by the line's index. The constructor builds only the parts this line needs, such as
 * add-ons, notes and a discount badge. For a later state of the cart, fits() tells whether those
 * parts still match the new line; if so, showLine() can refresh the row in place, otherwise a new
 * row is needed. Call fits() before showLine(), which neither adds nor removes parts.
 */
#include "pos/ui/cart_line_row.h"

#include "core/async.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/cart_line_addons_text.h"
#include "pos/ui/cart_qty_stepper.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Add-ons and notes stay clear of the amount column above them.
constexpr int kEndClearance = 40;

// The unit price includes the add-ons, unlike the base price edited in the line's dialog.
QString unitPriceText(const CartLine& line)
{
    return trKey(u"pos.unitPriceTimes"_s, {{u"price"_s, formatMoney(line.unitPriceWithAddons())}});
}

// The minus goes inside the isolate, so that it stays in front of the amount in right-to-left
// text.
QString discountText(const CartLine& line)
{
    return ltrIsolate(u"-"_s + formatMoney(line.discountAmount));
}

} // namespace

CartLineRow::CartLineRow(
    PosController& controller, int index, const CartLine& line, PosPageActions actions, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_index(index)
    , m_actions(std::move(actions))
    , m_line(line)
{
    setObjectName(u"cartLineRow"_s);
    setCursor(Qt::PointingHandCursor);
    const AppTheme& theme = activeTheme();

    m_name = new AutoDirectionText(line.displayName());
    m_name->setObjectName(u"lineName"_s);
    m_name->setFont(till::font(13.5, QFont::DemiBold));
    // Set only here: a line with a variant may take two rows of text. That is why fits() compares
    // whether a variant name is present.
    m_name->setMaxLines(line.variantName ? 2 : 1);
    m_name->setElide(true);
    m_amount = new QLabel(formatMoney(line.lineTotal()));
    m_amount->setObjectName(u"lineAmount"_s);
    m_amount->setFont(till::font(13.5, QFont::Bold));
    m_remove = new QToolButton;
    m_remove->setObjectName(u"lineRemove"_s);
    m_remove->setAutoRaise(true);
    m_remove->setIcon(glyphIcon(IconGlyph::trash, theme.scheme.error));
    m_remove->setIconSize(QSize(18, 18));
    m_remove->setToolTip(trKey(u"pos.remove"_s));
    m_remove->setCursor(Qt::PointingHandCursor);
    // Clicking the button must not take the keyboard focus away from where it was.
    m_remove->setFocusPolicy(Qt::NoFocus);
    // m_index is read at the click, not captured now, so the button follows the row when
    // showLine() gives it another index. The stepper's two callbacks work the same way.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->removeLine(m_index);
        }
    });

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_name, 1, Qt::AlignTop);
    top->addWidget(m_amount, 0, Qt::AlignTop);
    top->addWidget(m_remove, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 10, 8);
    column->setSpacing(3);
    column->addLayout(top);
    if (!line.addons.isEmpty()) {
        auto* addons = new CartLineAddonsText(line.addons);
        addons->setContentsMargins(0, 0, kEndClearance, 0);
        column->addWidget(addons);
    }
    // Notes made of spaces alone get no row, though the text shown is the untrimmed one.
    if (line.notes && !line.notes->trimmed().isEmpty()) {
        auto* notes = new QWidget;
        auto* icon = new GlyphView(
            IconGlyph::note, 12, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; }, notes);
        auto* text = new AutoDirectionText(*line.notes, notes);
        text->setObjectName(u"lineNotes"_s);
        QFont italic = till::font(11.5);
        italic.setItalic(true);
        text->setFont(italic);
        text->setColor(till::mutedInk());
        text->setMaxLines(2);
        text->setElide(true);
        auto* row = new QHBoxLayout(notes);
        row->setContentsMargins(0, 0, kEndClearance, 0);
        row->setSpacing(4);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addWidget(notes);
    }
    column->addSpacing(2);

    m_stepper = new CartQtyStepper(
        line.qty, line.unit,
        [this] {
            if (m_controller) {
                m_controller->incrementLine(m_index);
            }
        },
        [this] {
            if (m_controller) {
                m_controller->decrementLine(m_index);
            }
        });
    m_unitPrice = new QLabel(unitPriceText(line));
    m_unitPrice->setObjectName(u"lineUnitPrice"_s);
    m_unitPrice->setFont(till::font(12));
    setStyleRole(m_unitPrice, u"muted"_s);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->addWidget(m_stepper);
    bottom->addSpacing(10);
    bottom->addWidget(m_unitPrice);
    bottom->addStretch(1);
    // The badge is created only for a discount above zero; otherwise showLine() finds m_discount
    // null and leaves it alone.
    if (line.discountAmount > 0) {
        m_discount = new QLabel(discountText(line));
        m_discount->setObjectName(u"lineDiscount"_s);
        m_discount->setFont(till::font(11, QFont::DemiBold));
        m_discount->setStyleSheet(
            u"QLabel { color: %1; background-color: %2; border-radius: 6px;"
            " padding: 2px 7px; }"_s.arg(till::kAmberInk.name(), till::kAmberFill.name()));
        bottom->addWidget(m_discount);
    }
    column->addLayout(bottom);
}

// Compares just what decides the row's structure or is never refreshed. Add-ons and notes must be
// equal, since showLine() does not touch their texts. For the discount only its presence counts:
// going from 500 to 700 fits, as the badge gets a new text, while going from 0 to 500 does not, as
// there is no badge to fill. Quantity and price may differ freely.
bool CartLineRow::fits(const CartLine& line) const
{
    return line.addons == m_line.addons && line.notes == m_line.notes
        && (line.discountAmount > 0) == (m_line.discountAmount > 0)
        && line.variantName.has_value() == m_line.variantName.has_value();
}

// The line must have passed fits(); a changed note, for example, would be stored here but not
// shown.
void CartLineRow::showLine(int index, const CartLine& line)
{
    m_index = index;
    if (line == m_line) {
        return;
    }
    // Stored so that the next fits() and the next comparison are made against what the row shows
    // now.
    m_line = line;
    m_name->setText(line.displayName());
    m_amount->setText(formatMoney(line.lineTotal()));
    m_stepper->setQuantity(line.qty, line.unit);
    m_unitPrice->setText(unitPriceText(line));
    if (m_discount) {
        m_discount->setText(discountText(line));
    }
}

void CartLineRow::mousePressEvent(QMouseEvent* event)
{
    // Remembered for the release, which alone opens the editor; a press with another button clears
    // it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CartLineRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the row cancels the click, so the user can still back out after pressing.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && m_controller && m_actions.openCartLineEditor) {
        // The editor is asked for with the index the row has now, which may differ from the one it
        // was built with.
        runDetached(u"CartLineRow.openCartLineEditor"_s,
            m_actions.openCartLineEditor(*m_controller, m_index, window()));
    }
}

} // namespace zavod
