/*
 * Draws a filled chip with a glyph and a caption for an order type, either straight onto a painter
 * or as a widget. orderTypeChipSize() and paintOrderTypeChip() share the metrics, font and caption
 * helpers, so the measured size fits what is painted, and OrderTypeChip hands its stored values to
 * both. In a box that is too narrow, the caption is shortened with an ellipsis.
 */
#include "core/ui/order_type_chip.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QTextOption>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

struct ChipMetrics {
    int padH;
    int padV;
    int icon;
    int gap;
    qreal text;
    qreal radius;
};

ChipMetrics metricsFor(bool large)
{
    return large ? ChipMetrics{12, 6, 18, 7, 14.5, 8} : ChipMetrics{8, 3, 13, 4, 11.5, 6};
}

} // namespace

QString orderTypeLabel(const QString& orderType)
{
    // The type becomes the last part of the translation key: "delivery" looks up
    // "cafe.orderType.delivery".
    return trKey(u"cafe.orderType."_s + orderType);
}

QColor orderTypeColor(const QString& orderType)
{
    if (orderType == u"dine_in"_s) {
        return QColor(0x00, 0x79, 0x6B);
    }
    if (orderType == u"delivery"_s) {
        return QColor(0x39, 0x49, 0xAB);
    }
    // Any other value, an empty string included, ends here and in orderTypeGlyph() at the bag, so
    // an unknown type still gets a colour and a glyph.
    return QColor(0x79, 0x55, 0x48);
}

IconGlyph orderTypeGlyph(const QString& orderType)
{
    if (orderType == u"dine_in"_s) {
        return IconGlyph::serviceBell;
    }
    if (orderType == u"delivery"_s) {
        return IconGlyph::truck;
    }
    return IconGlyph::shoppingBag;
}

namespace {

QString chipText(const QString& orderType, const QString& suffix)
{
    const QString label = orderTypeLabel(orderType);
    return suffix.isEmpty() ? label : label + u" \u00B7 "_s + suffix;
}

QFont chipFont(bool large)
{
    // The 12 is only a starting size and is replaced below: 14.5 * 0.75 = 10.875 pt, which is 14.5
    // px at 96 dpi.
    QFont font = activeTheme().font(12, QFont::Bold);
    // Pixel sizes are whole numbers; the half pixel comes through the point size.
    font.setPointSizeF(metricsFor(large).text * 0.75);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

} // namespace

QSize orderTypeChipSize(const QString& orderType, const QString& suffix, bool large)
{
    const ChipMetrics m = metricsFor(large);
    const QFontMetrics fm(chipFont(large));
    // A large chip takes 2 * 12 + 18 + 7 = 49 px plus the caption. The extra pixel makes the text
    // box wider than the measured caption, so at this size elidedText() leaves it whole.
    return {2 * m.padH + m.icon + m.gap + fm.horizontalAdvance(chipText(orderType, suffix)) + 1,
        2 * m.padV + qMax(fm.height(), m.icon)};
}

void paintOrderTypeChip(QPainter& painter, const QRect& box, const QString& orderType, const QString& suffix,
    bool large, Qt::LayoutDirection direction)
{
    const ChipMetrics m = metricsFor(large);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(orderTypeColor(orderType));
    painter.drawRoundedRect(QRectF(box), m.radius, m.radius);

    const bool rtl = direction == Qt::RightToLeft;
    const QRect inner = box.adjusted(m.padH, m.padV, -m.padH, -m.padV);
    const int iconTop = inner.top() + (inner.height() - m.icon) / 2;
    // As right() is the last pixel inside, the + 1 sets the icon flush with the inner edge in
    // right-to-left layouts.
    const QRect iconBox(rtl ? inner.right() - m.icon + 1 : inner.left(), iconTop, m.icon, m.icon);
    paintGlyph(painter, iconBox, orderTypeGlyph(orderType), Qt::white);
    // The text box loses the icon and gap on the icon's side, 13 + 4 = 17 px for a small chip.
    const QRect textBox
        = rtl ? inner.adjusted(0, 0, -(m.icon + m.gap), 0) : inner.adjusted(m.icon + m.gap, 0, 0, 0);
    const QFont font = chipFont(large);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Measured with the same font the painter uses; another one would cut the caption too early or
    // too late.
    const QString shown
        = QFontMetrics(font).elidedText(chipText(orderType, suffix), Qt::ElideRight, textBox.width());
    const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    // One line: a wrapped last word (an Arabic suffix measures a little wider laid out) would
    // fall below the chip and vanish.
    QTextOption option(align);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(textBox), shown, option);
    painter.restore();
}

OrderTypeChip::OrderTypeChip(const QString& orderType, const QString& suffix, bool large, QWidget* parent)
    : QWidget(parent)
    , m_orderType(orderType)
    , m_suffix(suffix)
    , m_large(large)
{
    // Maximum lets a layout shrink the chip below its hint but not stretch it. The tooltip keeps
    // the full caption readable when the painted one is cut.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(text());
}

QString OrderTypeChip::text() const
{
    return chipText(m_orderType, m_suffix);
}

QSize OrderTypeChip::sizeHint() const
{
    return orderTypeChipSize(m_orderType, m_suffix, m_large);
}

QSize OrderTypeChip::minimumSizeHint() const
{
    const ChipMetrics m = metricsFor(m_large);
    // Leaves room for the icon and a lone ellipsis: 2 * 8 + 13 + 4 = 33 px plus the ellipsis for a
    // small chip. The height never shrinks.
    return {2 * m.padH + m.icon + m.gap + QFontMetrics(chipFont(m_large)).horizontalAdvance(u"\u2026"_s),
        sizeHint().height()};
}

void OrderTypeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintOrderTypeChip(painter, rect(), m_orderType, m_suffix, m_large, layoutDirection());
}

} // namespace zavod
