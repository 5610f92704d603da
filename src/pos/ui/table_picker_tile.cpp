/*
 * Draws one table of the chooser and turns a left-button release on it into a callback. The table,
 * the current flag and the callback are set in the constructor and nothing here changes them, so a
 * tile shows one state of its table. Painting asks the text and colour methods what to show, picks
 * a name size with fitsIn, splits the texts with wrapLines and centres the block of lines. Whether
 * the table has an order decides the fill, the text colours and the second line.
 */
#include "pos/ui/table_picker_tile.h"

#include "core/money.h"
#include "core/translations.h"
#include "core/ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kRadius = 14;
constexpr int kPadding = 10;
constexpr int kNameSize = 24;
constexpr int kSmallestNameSize = 12;
constexpr double kNameLineHeight = 1.15;
constexpr int kNameMaxLines = 2;
constexpr int kWaiterMaxLines = 2;
constexpr double kDisabledOpacity = 0.4;
constexpr double kSecondaryOpacity = 0.86;
const QColor kLightBorder(0xD4, 0xD4, 0xD8);

// The lines `text` wraps into at `width` with `font`; at most `maxLines`, the last one cut with an
// ellipsis when the text goes on.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Setting the width is what breaks the line, so textLength and the start of the next line
        // depend on it.
        line.setLineWidth(width);
        // On the last allowed line the whole remainder is taken, not just this line's part, so
        // that elidedText sees that more follows. A remainder that fits comes back unchanged.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Whether `text` fits `width` in at most `maxLines` lines without being cut.
bool fitsIn(const QString& text, const QFont& font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    bool fits = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With a limit of two, a third line means the text would be cut. The natural width catches
        // a line that stays too wide in spite of wrapping.
        if (++count > maxLines || line.naturalTextWidth() > width) {
            fits = false;
            break;
        }
    }
    layout.endLayout();
    return fits;
}

} // namespace

TablePickerTile::TablePickerTile(
    TableWithOrder table, bool current, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_table(std::move(table))
    , m_current(current)
    , m_onTap(std::move(onTap))
    , m_tappable(enabled)
{
    setObjectName(u"tablePickerTile"_s);
    // Equal minimum and maximum widths pin the tile at 170 pixels, which leaves 150 for text
    // between the paddings.
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kHeight);
    setMinimumWidth(kMaxWidth);
    setToolTip(tableStatusLabel(m_table.status()));
    setCursor(m_tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints the tile when the mouse enters or leaves, which the hover fill in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
}

QString TablePickerTile::detailText() const
{
    if (m_table.order) {
        return formatMoney(m_table.order->total);
    }
    return trKey(u"pos.cafe.seats"_s, {{u"n"_s, QString::number(m_table.table.seats)}});
}

// A name of nothing but spaces trims to empty, and paintEvent then draws no waiter line.
QString TablePickerTile::waiterText() const
{
    if (!m_table.order || !m_table.order->waiterName) {
        return {};
    }
    return m_table.order->waiterName->trimmed();
}

QColor TablePickerTile::fillColor() const
{
    if (m_table.order) {
        return tableStatusColor(m_table.status());
    }
    return activeTheme().scheme.surface;
}

// The current table is tested first, so its border also shows on a filled tile. For another table
// with an order borderWidth is 0 and this colour is not drawn.
QColor TablePickerTile::borderColor() const
{
    const AppTheme& theme = activeTheme();
    if (m_current) {
        return theme.scheme.primary;
    }
    if (m_table.order) {
        return fillColor();
    }
    return theme.isDark() ? theme.scheme.outline : kLightBorder;
}

int TablePickerTile::borderWidth() const
{
    if (m_current) {
        return 3;
    }
    return m_table.order ? 0 : 1;
}

void TablePickerTile::tap()
{
    // Calling an empty std::function would throw, so a tile without a callback ignores taps.
    if (m_tappable && m_onTap) {
        m_onTap();
    }
}

void TablePickerTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that slides off the tile before the release is no tap. Nothing touches the tile
    // after tap() returns.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TablePickerTile::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_tappable) {
        painter.setOpacity(kDisabledOpacity);
    }
    const int border = borderWidth();
    // The pen is centred on the path, so the shape moves in by half the border: 1.5 pixels for a
    // width of 3. Otherwise the outer half would be clipped.
    const QRectF shape = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    QPainterPath path;
    path.addRoundedRect(shape, kRadius, kRadius);
    QColor fill = fillColor();
    if (m_tappable && underMouse()) {
        fill = m_table.order ? fill.lighter(108) : theme.scheme.surfaceContainerLow;
    }
    painter.fillPath(path, fill);
    if (border > 0) {
        // The current table's border stays at full strength on a faded tile, so it is found.
        painter.setOpacity(m_current || m_tappable ? 1.0 : kDisabledOpacity);
        painter.setPen(QPen(borderColor(), border));
        painter.drawPath(path);
        // Brings the fade back for the texts of a disabled tile after the border was drawn.
        painter.setOpacity(m_tappable ? 1.0 : kDisabledOpacity);
    }

    const bool filled = m_table.order.has_value();
    const QColor text = filled ? QColor(Qt::white) : theme.scheme.onSurface;
    QColor secondary = filled ? QColor(Qt::white) : theme.scheme.onSurfaceVariant;
    if (filled) {
        secondary.setAlphaF(float(kSecondaryOpacity));
    }
    const int width = this->width() - 2 * kPadding;

    // The name shrinks until it fits two lines.
    QFont nameFont = theme.font(kNameSize, QFont::Bold);
    // When no size fits, the last one tried stays and wrapLines cuts the second line.
    for (int size = kNameSize; size > kSmallestNameSize; --size) {
        nameFont = theme.font(size, QFont::Bold);
        if (fitsIn(nameText(), nameFont, width, kNameMaxLines)) {
            break;
        }
    }
    const QStringList nameLines = wrapLines(nameText(), nameFont, width, kNameMaxLines);
    // At 24 pixels a line takes 27.6, rounded to 28.
    const int nameLineHeight = qRound(nameFont.pixelSize() * kNameLineHeight);
    const QFont detailFont = theme.font(13, filled ? QFont::Bold : QFont::DemiBold);
    const int detailHeight = QFontMetrics(detailFont).height();
    const QFont waiterFont = theme.font(12, QFont::Normal);
    const QStringList waiterLines = waiterText().isEmpty()
        ? QStringList()
        : wrapLines(waiterText(), waiterFont, width, kWaiterMaxLines);
    const int waiterLineHeight = QFontMetrics(waiterFont).height();
    // The 4 is the gap below the name and must match the step added to y while drawing.
    const int total = int(nameLines.size()) * nameLineHeight + 4 + detailHeight
        + int(waiterLines.size()) * waiterLineHeight;

    // In a height of 112 a block of 76 starts at 18. From 92 on the padding of 10 wins, and a
    // taller block grows downwards only.
    int y = qMax(kPadding, (height() - total) / 2);
    painter.setPen(text);
    painter.setFont(nameFont);
    for (const QString& line : nameLines) {
        painter.drawText(QRect(kPadding, y, width, nameLineHeight), Qt::AlignCenter, line);
        y += nameLineHeight;
    }
    y += 4;
    painter.setPen(filled ? text : secondary);
    painter.setFont(detailFont);
    painter.drawText(QRect(kPadding, y, width, detailHeight), Qt::AlignCenter, detailText());
    y += detailHeight;
    painter.setPen(secondary);
    painter.setFont(waiterFont);
    for (const QString& line : waiterLines) {
        painter.drawText(QRect(kPadding, y, width, waiterLineHeight), Qt::AlignCenter, line);
        y += waiterLineHeight;
    }
}

} // namespace zavod
