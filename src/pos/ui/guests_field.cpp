/*
 * Shows an order's guest count between two step buttons and asks the controller for a new count on
 * each click. The number is handed in at construction, and nothing in this class changes it
 * afterwards: a click sends a request and leaves the label as it is. Both buttons work from that
 * same stored number, not from the label's text.
 */
#include "pos/ui/guests_field.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Makes a flat icon button. The icon colour is read from the theme once, at this call.
QToolButton* stepButton(IconGlyph glyph, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.onSurface));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

GuestsField::GuestsField(PosController& controller, int guests, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_guests(guests)
{
    setObjectName(u"guestsField"_s);
    const QString label = trKey(u"pos.cafe.guests"_s);
    auto* caption = new QLabel(label);
    caption->setFont(till::font(11));
    setStyleRole(caption, u"muted"_s);

    auto* box = new QFrame;
    box->setObjectName(u"guestsBox"_s);
    // The id selector keeps the border on this frame; a bare rule would also reach the child
    // widgets.
    box->setStyleSheet(u"#guestsBox { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        cssColor(activeTheme().fixed.fieldBorder)));
    m_minus = stepButton(IconGlyph::minus, u"guestsMinus"_s);
    // The buttons carry only icons, so the caption with a sign gives screen readers something to
    // read.
    m_minus->setAccessibleName(label + u" −"_s);
    // At 1 guest minus still works and asks for 0; at 0 it is disabled.
    m_minus->setEnabled(guests >= 1);
    m_plus = stepButton(IconGlyph::add, u"guestsPlus"_s);
    m_plus->setAccessibleName(label + u" +"_s);
    m_count = new QLabel(formatInteger(guests));
    m_count->setObjectName(u"guestsCount"_s);
    m_count->setFont(till::font(14, QFont::Bold));
    // Keeps a narrow digit from shrinking the gap between the buttons.
    m_count->setMinimumWidth(18);
    m_count->setAlignment(Qt::AlignCenter);
    auto* people = new GlyphView(
        IconGlyph::people, 16, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    row->addWidget(m_minus);
    row->addWidget(people);
    row->addWidget(m_count);
    row->addWidget(m_plus);

    // The controller is held weakly, so a click after it has gone does nothing. With 3 guests this
    // asks for 2, and plus asks for 4.
    connect(m_minus, &QToolButton::clicked, this, [this] {
        if (m_controller && m_guests >= 1) {
            runDetached(u"GuestsField.minus"_s, m_controller->setOrderGuests(m_guests - 1));
        }
    });
    connect(m_plus, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            runDetached(u"GuestsField.plus"_s, m_controller->setOrderGuests(m_guests + 1));
        }
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption);
    column->addWidget(box);
}

// The text as shown, formatted by formatInteger, so not necessarily plain digits.
QString GuestsField::countText() const
{
    return m_count->text();
}

} // namespace zavod
