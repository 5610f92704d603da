/*
 * Paints one table of the floor as a single custom-drawn card with a real button only for its
 * menu. `setTable` turns the table into display content and compares it with the old, then
 * repaints or starts a colour fade as needed; `setClock` does the same for the times alone.
 * `paintEvent` reads only that stored content and the current fill, which the animation moves
 * towards `targetFill()`. Taps and menu choices both leave through `actionRequested`.
 */
#include "cafe/ui/table_card.h"

#include "cafe/order_status_display.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCornerIcon = 18;
constexpr int kPadding = 10;
constexpr int kTopReserve = 30; // the corner icon and the menu button
constexpr int kLineGap = 3;
constexpr int kTimeIcon = 14;

const QColor kWhite(255, 255, 255);

// One line of the centred text block, gathered first so that the whole block can be measured
// before anything is drawn.
struct PaintedLine {
    QString text;
    QFont font;
    QColor colour;
    bool clockIcon = false;
};

} // namespace

TableCard::TableCard(QWidget* parent)
    : QWidget(parent)
    , m_colour(new QVariantAnimation(this))
    , m_menuButton(new QToolButton(this))
{
    // Makes Qt repaint the card when the pointer enters or leaves, which the tint in `paintEvent`
    // relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_colour->setDuration(kColourMs);
    connect(m_colour, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fill = value.value<QColor>();
        update();
    });
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIconSize(QSize(18, 18));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_menuButton->setToolTip(trKey(u"tables.actions"_s));
    m_menuButton->setStyleSheet(u"QToolButton { border: none; padding: 2px; }"_s);
    connect(m_menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
    m_fill = targetFill();
    // Also gives the menu button its first icon.
    applyColours(false);
}

QSize TableCard::sizeHint() const
{
    return {kMaxWidth, kMaxWidth};
}

QColor TableCard::targetFill() const
{
    if (m_content.hasOrder) {
        return tableStatusColor(m_content.status);
    }
    return activeTheme().scheme.surfaceContainerLowest;
}

void TableCard::setTable(const TableWithOrder& table, const QDateTime& clock)
{
    // An empty name means that no content has been computed yet: a first table equal to the
    // default one must still be processed. For an unchanged table only the times can differ.
    if (table == m_table && !m_content.name.isEmpty()) {
        setClock(clock);
        return;
    }
    const bool hadOrder = m_content.hasOrder;
    m_table = table;
    TableCardContent content = tableCardContent(table, clock);
    // Both comparisons need the old content, so they come before the move; `applyColours` reads
    // the new one, so it comes after.
    const bool changed = content != m_content;
    const bool colourChanged = content.hasOrder != hadOrder || content.status != m_content.status;
    m_content = std::move(content);
    setToolTip(m_content.times.tooltip);
    if (colourChanged) {
        applyColours(true);
    }
    if (changed) {
        update();
    }
}

void TableCard::setClock(const QDateTime& clock)
{
    TableCardTimes times = tableCardTimes(m_table, clock);
    // A clock tick that leaves the shown times as they were costs no repaint.
    if (times == m_content.times) {
        return;
    }
    m_content.times = std::move(times);
    setToolTip(m_content.times.tooltip);
    update();
}

void TableCard::applyColours(bool animate)
{
    const QColor target = targetFill();
    // Stopping leaves `m_fill` at the colour reached so far, and the next fade starts there. A
    // change 100 ms into the 200 ms fade therefore goes on from the mixed colour without a jump.
    m_colour->stop();
    // A card that is not visible takes the colour at once.
    if (animate && isVisible()) {
        m_colour->setStartValue(m_fill);
        m_colour->setEndValue(target);
        m_colour->start();
    } else {
        m_fill = target;
    }
    // The icon does not fade: it switches immediately to suit the target fill.
    const QColor iconColour = m_content.hasOrder ? kWhite : activeTheme().scheme.onSurfaceVariant;
    m_menuButton->setIcon(glyphIcon(IconGlyph::moreVertical, iconColour));
    update();
}

void TableCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // Changing the direction does not resize the card, so the button has to be moved to the
        // other corner here.
        placeMenuButton();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Another theme: the free tables' surface and the menu icon follow it.
        applyColours(false);
    }
}

void TableCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMenuButton();
}

void TableCard::placeMenuButton()
{
    const QSize size = m_menuButton->sizeHint();
    // In a card 180 wide, a button 22 wide sits at x = 154, or at 4 when reading from right to
    // left.
    const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - size.width() - 4;
    m_menuButton->setGeometry(x, 4, size.width(), size.height());
}

void TableCard::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The widget that took the press also gets the release, wherever the pointer is by then;
    // dragging off the card before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT actionRequested(TableCardAction::open);
    }
}

QMenu* TableCard::buildMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    const AppTheme& theme = activeTheme();
    // The destructive entry is the menu's default action, which the style sheet draws in the
    // error colour.
    menu->setStyleSheet(u"QMenu::item:default { color: %1; }"_s.arg(theme.scheme.error.name()));
    for (const TableCardMenuEntry& entry : m_content.menu) {
        QAction* item = menu->addAction(entry.label);
        // The action travels as an integer in the item's data, and `openMenu` casts it back.
        item->setData(static_cast<int>(entry.action));
        if (entry.destructive) {
            // A menu has one default action, so with several destructive entries only the last
            // would get the colour.
            menu->setDefaultAction(item);
        }
    }
    return menu;
}

void TableCard::openMenu()
{
    // Built anew at each opening, so the entries match the present content. Without deletion on
    // close, every opening would leave another child menu on the card.
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* item) {
        Q_EMIT actionRequested(static_cast<TableCardAction>(item->data().toInt()));
    });
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void TableCard::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border's centre line on pixel centres, so the straight
    // edges stay sharp and are not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, m_fill);
    if (!m_content.hasOrder) {
        painter.setPen(QPen(theme.fixed.fieldBorder, 1));
        painter.drawPath(shape);
    }
    if (underMouse()) {
        painter.fillPath(shape, withOpacity(m_content.hasOrder ? kWhite : theme.scheme.onSurface, 0.06));
    }

    const QColor primary = m_content.hasOrder ? kWhite : theme.scheme.onSurface;
    const QColor secondary = m_content.hasOrder ? withOpacity(kWhite, 0.86) : theme.scheme.onSurfaceVariant;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_content.status == TableStatus::billRequested || m_content.status == TableStatus::waitingBill) {
        const QPixmap icon = glyphIcon(tableStatusGlyph(m_content.status), kWhite).pixmap(kCornerIcon);
        // The icon takes the corner opposite the menu button in both directions.
        const int x = rtl ? width() - kPadding - kCornerIcon : kPadding;
        painter.drawPixmap(x, kPadding, icon);
    }

    QList<PaintedLine> lines{{m_content.name, theme.font(30, QFont::ExtraBold), primary, false},
        {m_content.people, theme.font(13), secondary, false}};
    // A free table shows two lines, one with an order four.
    if (m_content.hasOrder) {
        lines.append({m_content.total, theme.font(16, QFont::ExtraBold), primary, false});
        lines.append({m_content.times.time,
            theme.font(12, m_content.times.timeBold ? QFont::Bold : QFont::Normal), secondary, true});
    }
    qreal widest = 0;
    qreal height = 0;
    QList<QSizeF> sizes;
    for (const PaintedLine& line : lines) {
        const QFontMetricsF metrics(line.font);
        QSizeF size(metrics.horizontalAdvance(line.text), metrics.height());
        if (line.clockIcon) {
            // Icon and gap count as part of the line, 14 + 4 = 18, so that the two are centred
            // together with the text.
            size.rwidth() += kTimeIcon + 4;
        }
        sizes.append(size);
        widest = std::max(widest, size.width());
        height += size.height();
    }
    // Gaps lie only between lines: four lines have three, 9 in all.
    height += kLineGap * static_cast<qreal>(lines.size() - 1);
    const QRectF room = QRectF(rect()).adjusted(kPadding, kTopReserve, -kPadding, -kPadding);
    // The block shrinks to fit but never grows. A card 180 square leaves room for 160 by 140, so a
    // widest line of 200 gives a scale of at most 160 / 200 = 0.8. The lower bound of 1 avoids
    // dividing by zero when the text has no width.
    const qreal scale
        = std::min({1.0, room.width() / std::max(widest, 1.0), room.height() / std::max(height, 1.0)});
    painter.save();
    // With the origin at the centre of the room, scaling shrinks the block about its middle, and
    // the coordinates below run from minus half to plus half of the unscaled size.
    painter.translate(room.center());
    painter.scale(scale, scale);
    qreal y = -height / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PaintedLine& line = lines.at(i);
        const QSizeF size = sizes.at(i);
        qreal x = -size.width() / 2;
        painter.setFont(line.font);
        painter.setPen(line.colour);
        if (line.clockIcon) {
            const QPixmap icon = glyphIcon(IconGlyph::clock, line.colour).pixmap(kTimeIcon);
            const qreal iconX = rtl ? x + size.width() - kTimeIcon : x;
            painter.drawPixmap(QPointF(iconX, y + (size.height() - kTimeIcon) / 2), icon);
            // Left to right, the text starts after the icon. Right to left, the icon takes the
            // line's right end, so the text keeps the left edge and is only narrower.
            if (!rtl) {
                x += kTimeIcon + 4;
            }
        }
        const qreal textWidth = line.clockIcon ? size.width() - kTimeIcon - 4 : size.width();
        painter.drawText(
            QRectF(x, y, textWidth, size.height()), Qt::AlignCenter | Qt::TextSingleLine, line.text);
        y += size.height() + kLineGap;
    }
    painter.restore();
}

} // namespace zavod
