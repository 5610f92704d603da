/*
 * Draws a clickable, focusable field that shows a date and asks its owner for a new one. A left
 * click or an activating key emits pressed(); the field does not change its own date, so the owner
 * answers by calling setDate(). The outline is painted by hand from the active theme and reflects
 * focus and the enabled state.
 */
#include "customers/ui/statement_date_field.h"

#include "core/formatting.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

StatementDateField::StatementDateField(const QString& label, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_label = new QLabel(label);
    m_label->setFont(theme.font(12));
    m_label->setForegroundRole(QPalette::PlaceholderText);
    m_date = new QLabel;
    m_date->setFont(theme.font(theme.button.textSize));
    m_icon
        = new GlyphView(IconGlyph::calendar, 18, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_date);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addLayout(texts, 1);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
}

void StatementDateField::setDate(const QDateTime& date)
{
    m_date->setText(formatDate(date));
    // Digits alone carry no direction: the date keeps to the start of the field in either one.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute stops Qt from mirroring left and right, so the side chosen here is the side
    // shown. The direction is read on each call, so the alignment belongs to the layout direction
    // in force when the date was set.
    m_date->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

QString StatementDateField::dateText() const
{
    return m_date->text();
}

QString StatementDateField::labelText() const
{
    return m_label->text();
}

void StatementDateField::mouseReleaseEvent(QMouseEvent* event)
{
    // Acting on release lets the user back out by dragging off the field before letting go. Other
    // buttons and releases outside go to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT pressed();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void StatementDateField::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are separate keys in Qt, the second being on the keypad. Returning without
    // the base call leaves the event accepted, so it does not travel on to the parent dialog and
    // act there too.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT pressed();
        return;
    }
    QFrame::keyPressEvent(event);
}

void StatementDateField::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(hasFocus() ? theme.scheme.primary : theme.fixed.fieldBorder);
    pen.setWidthF(hasFocus() ? theme.textField.focusedBorderWidth : theme.textField.borderWidth);
    // This comes after the focus colours so that the disabled colour wins over them.
    if (!isEnabled()) {
        pen.setColor(withOpacity(theme.fixed.fieldBorder, 0.5));
    }
    painter.setPen(pen);
    // A pen is centred on its path, so half its width would fall outside the widget and be
    // clipped. With a width of 2 the path moves in by 1 and the stroke covers 0 to 2.
    const qreal inset = pen.widthF() / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), theme.textField.radius,
        theme.textField.radius);
}

} // namespace zavod
