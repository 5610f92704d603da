/*
 * Supplies the open orders as list rows and paints them. The model holds the orders and turns them
 * into display strings and raw type and status values by role; the delegate reads a row only
 * through those roles. The helpers at the top fix the fonts and sizes, and both the row height and
 * the painting are worked out from them, so a change to one part moves both together. Painting
 * places the chip first, then the total and badge, and gives the texts the width that remains.
 */
#include "pos/ui/open_orders_list.h"

#include "cafe/order_status_display.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSideMargin = 4;
constexpr int kEndMargin = 8;
constexpr int kColumnGap = 12;
constexpr int kTextGap = 2;
constexpr int kTrailingGap = 4;
constexpr int kDivider = 1;

QFont titleFont()
{
    return activeTheme().font(14, QFont::DemiBold);
}

QFont subtitleFont()
{
    return activeTheme().font(12, QFont::Normal);
}

QFont totalFont()
{
    return activeTheme().font(14, QFont::Bold);
}

// A placeholder order type and status: every chip and badge is one height whatever it says.
QSize chipSize(const QString& orderType)
{
    return orderTypeChipSize(orderType, {}, false);
}

QSize badgeSize(const QString& status)
{
    // The badge is measured with its translated label, so its width varies with the status while
    // `trailingHeight` relies on the height alone.
    return statusBadgeSize(orderStatusLabel(status), std::nullopt, true);
}

int textsHeight()
{
    // Title line, gap and subtitle line; `paint` stacks its two text boxes in these same steps, so
    // the block stays centred.
    return QFontMetrics(titleFont()).lineSpacing() + kTextGap + QFontMetrics(subtitleFont()).lineSpacing();
}

int trailingHeight()
{
    // Has to match the way `paint` stacks the total, the gap and the badge, or the pair sits off
    // centre.
    return QFontMetrics(totalFont()).height() + kTrailingGap + badgeSize(u"open"_s).height();
}

// One line in its own direction on the screen's leading side, cut with an ellipsis to fit.
void drawLine(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
    const QColor& color, Qt::LayoutDirection direction)
{
    painter.setFont(font);
    painter.setPen(color);
    // The text is cut to the box before it is drawn, with the same font that is set on the
    // painter, so the measured and drawn widths agree.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()).trimmed();
    drawAutoDirectionLine(painter, box, shown, Qt::AlignLeading | Qt::AlignVCenter, direction);
}

} // namespace

void OpenOrdersModel::setOrders(QList<Order> orders)
{
    // A full reset makes attached views read the rows again. References obtained from `orderAt`
    // before this call must not be used after it.
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
}

int OpenOrdersModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_orders.size());
}

QVariant OpenOrdersModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value here, whereas `orderAt` has no such answer and needs
    // a row in range.
    if (!index.isValid() || index.row() >= m_orders.size()) {
        return {};
    }
    const Order& order = m_orders.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return titleOf(order);
    case subtitleRole:
        return subtitleOf(order);
    case totalRole:
        return formatMoney(order.total);
    case orderTypeRole:
        return order.orderType;
    case statusRole:
        return order.status;
    default:
        return {};
    }
}

QString OpenOrdersModel::titleOf(const Order& order)
{
    QStringList details;
    // Trimming first means that a name or phone of blanks counts as missing and leaves no stray
    // separator.
    const QString name = order.customerName.value_or(QString()).trimmed();
    const QString phone = order.customerPhone.value_or(QString()).trimmed();
    if (!name.isEmpty()) {
        details << name;
    }
    if (!phone.isEmpty()) {
        // The phone is isolated as left-to-right text so that a right-to-left name beside it does
        // not reorder its parts.
        details << ltrIsolate(formatPhone(phone));
    }
    const QString number = shortOrderNumber(order.orderNo);
    // The number is set off by a wider gap than the details among themselves: number 12 with a
    // name and a phone reads "12  ·  name · phone", and with neither just "12".
    return details.isEmpty() ? number : number + u"  \u00B7  "_s + details.join(u" \u00B7 "_s);
}

QString OpenOrdersModel::subtitleOf(const Order& order)
{
    // The stored moment is converted to the machine's time zone before it is formatted.
    const QString opened = formatTime12h(order.openedAt.toLocalTime());
    const QString address = order.deliveryAddress.value_or(QString()).trimmed();
    return address.isEmpty() ? opened : opened + u" \u00B7 "_s + address;
}

int OpenOrderRowDelegate::rowHeight()
{
    // The tallest of the three columns decides. If that is 40 px, the row is 1 + 2 * 8 + 40 = 57
    // px. The dialog sizes its list with this same figure, so it must stay equal to the height in
    // `sizeHint`.
    const int content = std::max({chipSize(u"takeaway"_s).height(), textsHeight(), trailingHeight()});
    return kDivider + 2 * kEndMargin + content;
}

QSize OpenOrderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight()};
}

void OpenOrderRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& theme = activeTheme();
    const Qt::LayoutDirection direction = option.direction;
    const QRect row = option.rect;
    // The painter is shared with the rows painted after this one, so the font and pen changed
    // below are put back at the end.
    painter->save();
    // The first row has no line above it, yet `inner` leaves the divider's pixel free there too,
    // so the contents sit at the same height in each row.
    if (index.row() > 0) {
        painter->fillRect(QRect(row.left(), row.top(), row.width(), kDivider), theme.scheme.outlineVariant);
    }
    // Laid out left to right as if the screen read that way, then mirrored for a right-to-left one.
    const QRect inner = row.adjusted(kSideMargin, kDivider + kEndMargin, -kSideMargin, -kEndMargin);
    // In a right-to-left layout a box is mirrored inside `inner`: with `inner` spanning x 4 to
    // 595, a 60 px chip at 4 to 63 lands at 536 to 595.
    const auto placed = [&](const QRect& logical) { return QStyle::visualRect(direction, inner, logical); };

    const QString orderType = index.data(OpenOrdersModel::orderTypeRole).toString();
    const QSize chip = chipSize(orderType);
    const QRect chipBox(
        inner.left(), inner.top() + (inner.height() - chip.height()) / 2, chip.width(), chip.height());
    paintOrderTypeChip(*painter, placed(chipBox), orderType, {}, false, direction);

    const QString total = index.data(OpenOrdersModel::totalRole).toString();
    const QString status = index.data(OpenOrdersModel::statusRole).toString();
    const QFontMetrics totalMetrics(totalFont());
    const QSize badge = badgeSize(status);
    // The column is as wide as the wider of total and badge: 70 and 90 px give 90, and the texts
    // stop short of that.
    const int trailingWidth = qMax(totalMetrics.horizontalAdvance(total), badge.width());
    const int trailingTop = inner.top() + (inner.height() - trailingHeight()) / 2;
    // QRect's right edge is the last pixel inside it, hence the + 1: with a right edge of 595 and
    // a width of 80, the box starts at 516 and ends at 595.
    const QRect totalBox(
        inner.right() - trailingWidth + 1, trailingTop, trailingWidth, totalMetrics.height());
    painter->setFont(totalFont());
    painter->setPen(theme.scheme.onSurface);
    drawAutoDirectionLine(*painter, placed(totalBox), total, Qt::AlignTrailing | Qt::AlignVCenter, direction);
    // The badge keeps its own width and shares the total's right edge, not its left one.
    const QRect badgeBox(inner.right() - badge.width() + 1, totalBox.bottom() + 1 + kTrailingGap,
        badge.width(), badge.height());
    paintStatusBadge(*painter, placed(badgeBox), orderStatusLabel(status), orderStatusColor(status),
        std::nullopt, true, direction);

    const int textLeft = chipBox.right() + 1 + kColumnGap;
    // On a very narrow row the chip and the trailing column can use up all the space; the width
    // then stops at 0 instead of going negative.
    const int textWidth = qMax(0, totalBox.left() - kColumnGap - textLeft);
    const int titleHeight = QFontMetrics(titleFont()).lineSpacing();
    // The two lines are centred as one block, independently of the chip and the trailing column.
    const int textTop = inner.top() + (inner.height() - textsHeight()) / 2;
    const QRect titleBox(textLeft, textTop, textWidth, titleHeight);
    const QRect subtitleBox(
        textLeft, titleBox.bottom() + 1 + kTextGap, textWidth, QFontMetrics(subtitleFont()).lineSpacing());
    drawLine(*painter, placed(titleBox), index.data(Qt::DisplayRole).toString(), titleFont(),
        theme.scheme.onSurface, direction);
    drawLine(*painter, placed(subtitleBox), index.data(OpenOrdersModel::subtitleRole).toString(),
        subtitleFont(), theme.scheme.onSurfaceVariant, direction);
    painter->restore();
}

} // namespace zavod
