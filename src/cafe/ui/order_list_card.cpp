/*
 * Lays out one order as a card and paints it without widgets. The OrderListCard constructor
 * measures the texts and stores a rectangle for each part, in left-to-right coordinates relative
 * to the card. Painting and hit testing both pass those rectangles through mirrored, so what is
 * drawn and what is tapped stay in the same place in either direction. Chips work the same way on
 * a smaller scale: InfoChip breaks its text and fixes its size when made, and the card then places
 * and paints it.
 */
#include "cafe/ui/order_list_card.h"

#include "cafe/order_status_display.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconGap = 14;
constexpr int kColumnGap = 16;
constexpr int kChipGap = 6;
// The chip's constructor measures with the icon size and the pads, and its paint places icon and
// text with them again, so both must use the same values.
constexpr int kChipIcon = 14;
constexpr int kChipPadH = 8;
constexpr int kChipPadV = 4;
constexpr int kButtonHeight = 34;
constexpr int kMenuButton = 34;

// This and the other font helpers ask the active theme at each call. A card is measured when made
// and painted later, so one made before a change of theme fonts has rectangles that no longer
// match its text.
QFont titleFont()
{
    return activeTheme().font(15, QFont::Bold);
}

QFont numberFont()
{
    return activeTheme().font(13, QFont::DemiBold);
}

QFont chipFont()
{
    return activeTheme().font(12);
}

QFont totalFont()
{
    return activeTheme().font(18, QFont::Bold);
}

QFont typeFont()
{
    return activeTheme().font(12, QFont::DemiBold);
}

QFont buttonFont()
{
    return activeTheme().font(13, QFont::DemiBold);
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

int textWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// A text in the direction of its first letter, so that an English address keeps its leading
// number on an Arabic screen and the other way round; a text without letters takes the screen's,
// and one isolated left to right (a phone number) stays so. Set against the screen's leading side.
void drawNatural(QPainter& painter, const QRect& box, bool rightToLeft, const QString& text)
{
    bool textRtl = rightToLeft;
    if (text.startsWith(QChar(0x2066))) {
        textRtl = false; // kept left to right on purpose: a phone number
    }
    // Digits, spaces and punctuation have no strong direction and are passed over: in "12 Main St"
    // the M decides, and the whole text runs left to right with the 12 in front.
    for (const QChar ch : text) {
        if (!textRtl && text.startsWith(QChar(0x2066))) {
            break;
        }
        const QChar::Direction direction = ch.direction();
        if (direction == QChar::DirL) {
            textRtl = false;
            break;
        }
        if (direction == QChar::DirR || direction == QChar::DirAL) {
            textRtl = true;
            break;
        }
    }
    // The side depends on the screen and the reading order on the text, so they are set apart.
    // AlignAbsolute stops Qt from swapping left and right by itself under a right-to-left layout.
    const Qt::Alignment side
        = Qt::AlignVCenter | Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(
        box, int(side) | (textRtl ? int(Qt::TextForceRightToLeft) : int(Qt::TextForceLeftToRight)), text);
}

} // namespace

// A text that fits, an empty one included, comes back as a single line, so callers can count on at
// least one. A width of zero or less also returns the text unbroken. The limit needs maxLines to
// be 1 or more.
QStringList linesWithin(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width) {
        return {text};
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The last line allowed takes all the remaining text, not just what the layout would put
        // on it, so the ellipsis shows that something is left out. With a limit of 2, the first
        // line is wrapped at a word and the second gets the rest. A rest that fits is not cut, and
        // simplified folds its line breaks into spaces.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void CardActionRow::paint(QPainter& painter, const QRect& rect, bool hovered)
{
    const AppTheme& theme = activeTheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.setBrush(hovered ? theme.scheme.surfaceContainerLow : theme.scheme.surface);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the outline inside the
    // rectangle and sharp.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

void CardLeadingIcon::paint(QPainter& painter, const QRect& rect, IconGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(color, 0.14));
    painter.drawRoundedRect(QRectF(rect), 12, 12);
    // At the size of 46 the inset of 12 on each side leaves a glyph of 22.
    paintGlyph(painter, QRectF(rect).adjusted(12, 12, -12, -12), glyph, color);
    painter.restore();
}

InfoChip::InfoChip(const OrderInfoChipContent& content, int maxWidth)
    : m_content(content)
{
    // The pads, the icon and the gap of 4 take 2 × 8 + 14 + 4 = 34, so a chip limited to 300 has
    // 266 for its text. The text keeps at least 40, which means a chip can come out up to 74 wide
    // even when maxWidth is less.
    const int textRoom = std::max(40, maxWidth - 2 * kChipPadH - kChipIcon - 4);
    m_lines = linesWithin(content.text, chipFont(), textRoom);
    int widest = 0;
    for (const QString& line : std::as_const(m_lines)) {
        widest = std::max(widest, textWidth(chipFont(), line));
    }
    const int textHeight = lineHeight(chipFont()) * int(m_lines.size());
    m_size = QSize(2 * kChipPadH + kChipIcon + 4 + widest, 2 * kChipPadV + std::max(kChipIcon, textHeight));
}

void InfoChip::paint(QPainter& painter, const QPoint& topLeft, bool rightToLeft) const
{
    const AppTheme& theme = activeTheme();
    const QRect box(topLeft, m_size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(box), 8, 8);
    // QRect::right() is the last pixel inside the box, hence the + 1. In a box 100 wide starting
    // at 0, the right-to-left icon starts at 99 - 8 - 14 + 1 = 78 and leaves 8 pixels after it.
    const int iconX = rightToLeft ? box.right() - kChipPadH - kChipIcon + 1 : box.left() + kChipPadH;
    const int lineH = lineHeight(chipFont());
    paintGlyph(painter,
        QRectF(iconX, box.top() + kChipPadV + (std::min(lineH, box.height()) - kChipIcon) / 2.0, kChipIcon,
            kChipIcon),
        m_content.glyph, theme.scheme.onSurfaceVariant);
    painter.setFont(chipFont());
    painter.setPen(theme.scheme.onSurface);
    const int textLeft = rightToLeft ? box.left() + kChipPadH : iconX + kChipIcon + 4;
    const int textRight = rightToLeft ? iconX - 4 : box.right() - kChipPadH + 1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QRect lineBox(textLeft, box.top() + kChipPadV + i * lineH, textRight - textLeft, lineH);
        drawNatural(painter, lineBox, rightToLeft, m_lines.at(i));
    }
    painter.restore();
}

// The order is copied because paint still needs its type and status for the colours and the glyph.
OrderListCard::OrderListCard(const Order& order, int width, bool rightToLeft)
    : m_order(order)
    , m_width(width)
    , m_rtl(rightToLeft)
{
    m_number = shortOrderNumber(order.orderNo);
    m_statusLabel = orderStatusLabel(order.status);
    m_total = formatMoney(order.total);
    m_typeLabel = orderTypeLabel(order.orderType);

    // Laid out left to right; `mirrored` turns each box round for a right-to-left screen.
    const int top = kPadding;
    m_iconRect = QRect(kPadding, top, CardLeadingIcon::kSize, CardLeadingIcon::kSize);
    // The right edge of the space still free. It moves inward as parts are placed: at a width of
    // 800 it starts at 784, and for an open order with a button 128 wide the menu starts at 750,
    // the button at 616 and the free space ends at 600.
    int end = width - kPadding;
    // For any other order both rectangles stay empty. hasActions, partAt and paint rely on that
    // instead of asking for the status again.
    if (order.isOpen()) {
        m_actionsRect = QRect(end - kMenuButton, top + 6, kMenuButton, kMenuButton);
        const int buttonWidth = textWidth(buttonFont(), trKey(u"orders.openInPos"_s)) + 28;
        m_openRect = QRect(m_actionsRect.left() - 6 - buttonWidth, top + 6, buttonWidth, kButtonHeight);
        end = m_openRect.left() - kColumnGap;
    }
    // Total and type share one column as wide as the wider of the two, so they can be aligned to
    // the same outer edge.
    const int totalWidth = std::max(textWidth(totalFont(), m_total), textWidth(typeFont(), m_typeLabel));
    m_totalRect = QRect(end - totalWidth, top + 2, totalWidth, lineHeight(totalFont()));
    m_typeRect = QRect(end - totalWidth, m_totalRect.bottom() + 1, totalWidth, lineHeight(typeFont()));
    const int endColumnBottom
        = std::max(m_typeRect.bottom() + 1, m_openRect.isEmpty() ? 0 : m_openRect.bottom() + 1);

    const int left = m_iconRect.right() + 1 + kIconGap;
    const int right = m_totalRect.left() - kColumnGap;
    // The space between icon and totals, never taken as less than 80. With the totals starting at
    // 510, it runs from 76 to 494, which is 418.
    const int room = std::max(80, right - left);
    const QSize badge = statusBadgeSize(m_statusLabel, std::nullopt, true);
    const int numberWidth = textWidth(numberFont(), m_number);
    // Number and badge are set aside first, with two gaps of 8, so a long title wraps or is cut
    // before it displaces them. From 418, a number of 40 and a badge of 70 leave 292.
    const int titleRoom = std::max(60, room - numberWidth - badge.width() - 16);
    m_titleLines = linesWithin(orderCardTitle(order), titleFont(), titleRoom);
    int titleWidth = 0;
    for (const QString& line : std::as_const(m_titleLines)) {
        titleWidth = std::max(titleWidth, textWidth(titleFont(), line));
    }
    const int titleHeight = lineHeight(titleFont()) * int(m_titleLines.size());
    // Shrunk to the widest line actually used, so the number and the badge follow right after the
    // title instead of standing at the end of its room.
    m_titleRect = QRect(left, top, titleWidth, titleHeight);
    const int firstLine = lineHeight(titleFont());
    m_numberRect = QRect(m_titleRect.right() + 1 + 8, top, numberWidth, firstLine);
    m_badgeRect = QRect(
        m_numberRect.right() + 1 + 8, top + (firstLine - badge.height()) / 2, badge.width(), badge.height());

    int x = left;
    int y = m_titleRect.bottom() + 1 + 8;
    int lineTallest = 0;
    for (const OrderInfoChipContent& content : orderCardChips(order)) {
        InfoChip chip(content, room);
        // A chip that would pass the end starts a new row, unless it is the first of its row,
        // since moving it would only leave an empty row. With left at 76 and room 418, chips of
        // 200 and 180 end at 462; a third of 150 would start at 468, pass 494 and so wraps.
        if (x > left && x + chip.size().width() > left + room) {
            x = left;
            y += lineTallest + kChipGap;
            lineTallest = 0;
        }
        m_chipPositions.append(QPoint(x, y));
        m_chips.append(chip);
        x += chip.size().width() + kChipGap;
        lineTallest = std::max(lineTallest, chip.size().height());
    }
    const int contentBottom = y + lineTallest;
    // The tallest of icon, content and end column sets the height. The icon alone reaches 16 + 46
    // = 62, so no card is lower than 78.
    m_height = std::max({m_iconRect.bottom() + 1, contentBottom, endColumnBottom}) + kPadding;
}

// Turns a box round within the card's width: at 800 the icon moves from 16 to 800 - 16 - 46 = 738
// and again keeps 16 to the edge. Empty boxes pass through unchanged, so they still read as
// absent.
QRect OrderListCard::mirrored(const QRect& rect) const
{
    if (!m_rtl || rect.isEmpty()) {
        return rect;
    }
    return QRect(m_width - rect.left() - rect.width(), rect.top(), rect.width(), rect.height());
}

OrderCardPart OrderListCard::partAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= m_width || point.y() >= m_height) {
        return OrderCardPart::none;
    }
    // The buttons lie on the card, so they are tested before it is given as the answer. An empty
    // rectangle contains no point, and a tap on an order without buttons falls through to the
    // card.
    if (mirrored(m_openRect).contains(point)) {
        return OrderCardPart::openInPos;
    }
    if (mirrored(m_actionsRect).contains(point)) {
        return OrderCardPart::actions;
    }
    return OrderCardPart::card;
}

void OrderListCard::paint(QPainter& painter, const QPoint& topLeft, OrderCardPart hovered) const
{
    const AppTheme& theme = activeTheme();
    painter.save();
    // From here on coordinates are relative to the card, as the constructor and partAt use them.
    painter.translate(topLeft);
    // Being over a button counts as being over the card, so the frame stays tinted there too.
    CardActionRow::paint(painter, QRect(0, 0, m_width, m_height), hovered != OrderCardPart::none);
    const QColor typeColor = orderTypeColor(m_order.orderType);
    CardLeadingIcon::paint(painter, mirrored(m_iconRect), orderTypeGlyph(m_order.orderType), typeColor);

    painter.setLayoutDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    painter.setFont(titleFont());
    painter.setPen(theme.scheme.onSurface);
    const int titleLine = lineHeight(titleFont());
    const QRect title = mirrored(m_titleRect);
    for (int i = 0; i < m_titleLines.size(); ++i) {
        drawNatural(painter, QRect(title.left(), title.top() + i * titleLine, title.width() + 1, titleLine),
            m_rtl, m_titleLines.at(i));
    }
    painter.setFont(numberFont());
    painter.setPen(theme.scheme.onSurfaceVariant);
    drawNatural(painter, mirrored(m_numberRect), m_rtl, m_number);
    paintStatusBadge(painter, mirrored(m_badgeRect), m_statusLabel, orderStatusColor(m_order.status),
        std::nullopt, true, m_rtl ? Qt::RightToLeft : Qt::LeftToRight);

    for (int i = 0; i < m_chips.size(); ++i) {
        const InfoChip& chip = m_chips.at(i);
        // The whole box is mirrored, not just its position, because the new left edge depends on
        // the width: a chip 200 wide at 76 moves to 800 - 76 - 200 = 524.
        const QRect box = mirrored(QRect(m_chipPositions.at(i), chip.size()));
        chip.paint(painter, box.topLeft(), m_rtl);
    }

    painter.setLayoutDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The outer edge of the card, the opposite of the side drawNatural uses, so the shorter of
    // total and type still ends flush.
    const int endAlign = int(Qt::AlignVCenter | Qt::AlignAbsolute | (m_rtl ? Qt::AlignLeft : Qt::AlignRight));
    painter.setFont(totalFont());
    painter.setPen(theme.scheme.onSurface);
    painter.drawText(mirrored(m_totalRect), endAlign, m_total);
    painter.setFont(typeFont());
    painter.setPen(typeColor);
    painter.drawText(mirrored(m_typeRect), endAlign, m_typeLabel);

    // One check covers the menu too, since the constructor sets both rectangles together.
    if (!m_openRect.isEmpty()) {
        // The frame, icon and chip painters restore the state they found, so their smoothing does
        // not carry over and is set again for the button.
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect open = mirrored(m_openRect);
        const QColor fill
            = hovered == OrderCardPart::openInPos ? theme.scheme.primary.darker(110) : theme.scheme.primary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(open), 8, 8);
        painter.setPen(theme.scheme.onPrimary);
        painter.setFont(buttonFont());
        painter.drawText(open, int(Qt::AlignCenter), trKey(u"orders.openInPos"_s));
        const QRect menu = mirrored(m_actionsRect);
        if (hovered == OrderCardPart::actions) {
            painter.setBrush(theme.scheme.surfaceContainerHigh);
            painter.drawEllipse(QRectF(menu));
        }
        paintGlyph(painter, QRectF(menu).adjusted(7, 7, -7, -7), IconGlyph::moreVertical,
            theme.scheme.onSurfaceVariant);
    }
    painter.restore();
}

} // namespace zavod
