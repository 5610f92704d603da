#pragma once

#include "cafe/order.h"
#include "cafe/order_board_content.h"
#include "core/icon_glyph.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace zavod {

// The frame of a card that reacts to a tap as a whole: rounded corners of 14 and a thin outline,
// tinted while the pointer is over it.
class CardActionRow {
public:
    static constexpr int kRadius = 14;
    static void paint(QPainter& painter, const QRect& rect, bool hovered);
};

// An icon in a rounded square tinted with `color`.
class CardLeadingIcon {
public:
    static constexpr int kSize = 46;
    static void paint(QPainter& painter, const QRect& rect, IconGlyph glyph, const QColor& color);
};

// A small icon and a text of at most two lines in a rounded pill.
class InfoChip {
public:
    // The lines the text takes within `maxWidth` for the whole chip, the second cut with "…".
    InfoChip(const OrderInfoChipContent& content, int maxWidth);

    QSize size() const { return m_size; }
    void paint(QPainter& painter, const QPoint& topLeft, bool rightToLeft) const;

private:
    OrderInfoChipContent m_content;
    QStringList m_lines;
    QSize m_size;
};

// Where a tap on an order card lands.
enum class OrderCardPart { none, card, openInPos, actions };

// One order as the board's lists draw it, laid out for a width and painted straight onto the
// list: the type icon, the title with the short number and the status badge, the facts as
// chips, the total over the type, and for an open order "Open in POS" and the actions menu.
// Cheap enough to make for every row painted; holds no widget.
class OrderListCard {
public:
    static constexpr int kPadding = 16;

    OrderListCard(const Order& order, int width, bool rightToLeft);

    int height() const { return m_height; }
    QString title() const { return m_titleLines.join(u' '); }
    const QList<InfoChip>& chips() const { return m_chips; }
    // Where they are drawn, relative to the card; only an open order has them, empty otherwise.
    QRect openInPosRect() const { return mirrored(m_openRect); }
    QRect actionsRect() const { return mirrored(m_actionsRect); }
    bool hasActions() const { return !m_openRect.isEmpty(); }

    // `topLeft` is where the card starts; `hovered` is the part under the pointer.
    void paint(QPainter& painter, const QPoint& topLeft, OrderCardPart hovered) const;
    // A point relative to the card's top left corner.
    OrderCardPart partAt(const QPoint& point) const;

private:
    QRect mirrored(const QRect& rect) const;

    Order m_order;
    int m_width;
    bool m_rtl;
    int m_height = 0;
    QStringList m_titleLines;
    QString m_number;
    QString m_statusLabel;
    QString m_total;
    QString m_typeLabel;
    QList<InfoChip> m_chips;
    QList<QPoint> m_chipPositions;
    QRect m_iconRect;
    QRect m_titleRect;
    QRect m_numberRect;
    QRect m_badgeRect;
    QRect m_totalRect;
    QRect m_typeRect;
    QRect m_openRect;
    QRect m_actionsRect;
};

// `text` broken into at most `maxLines` lines of `width` in `font`, the last cut with "…".
QStringList linesWithin(const QString& text, const QFont& font, int width, int maxLines = 2);

} // namespace zavod
