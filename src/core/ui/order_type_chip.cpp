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

OrderTypeChip::OrderTypeChip(const QString& orderType, const QString& suffix, bool large, QWidget* parent)
    : QWidget(parent)
    , m_orderType(orderType)
    , m_suffix(suffix)
    , m_large(large)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(text());
}

QString OrderTypeChip::text() const
{
    const QString label = orderTypeLabel(m_orderType);
    return m_suffix.isEmpty() ? label : label + u" \u00B7 "_s + m_suffix;
}

QFont OrderTypeChip::labelFont() const
{
    QFont font = activeTheme().font(12, QFont::Bold);
    // Pixel sizes are whole numbers; the half pixel comes through the point size.
    font.setPointSizeF(metricsFor(m_large).text * 0.75);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

QSize OrderTypeChip::sizeHint() const
{
    const ChipMetrics m = metricsFor(m_large);
    const QFontMetrics fm(labelFont());
    return {2 * m.padH + m.icon + m.gap + fm.horizontalAdvance(text()) + 1,
        2 * m.padV + qMax(fm.height(), m.icon)};
}

QSize OrderTypeChip::minimumSizeHint() const
{
    const ChipMetrics m = metricsFor(m_large);
    return {2 * m.padH + m.icon + m.gap + QFontMetrics(labelFont()).horizontalAdvance(u"\u2026"_s),
        sizeHint().height()};
}

void OrderTypeChip::paintEvent(QPaintEvent*)
{
    const ChipMetrics m = metricsFor(m_large);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(orderTypeColor(m_orderType));
    painter.drawRoundedRect(QRectF(rect()), m.radius, m.radius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(m.padH, m.padV, -m.padH, -m.padV);
    const int iconTop = inner.top() + (inner.height() - m.icon) / 2;
    const QRect iconBox(rtl ? inner.right() - m.icon + 1 : inner.left(), iconTop, m.icon, m.icon);
    paintGlyph(painter, iconBox, orderTypeGlyph(m_orderType), Qt::white);
    const QRect textBox
        = rtl ? inner.adjusted(0, 0, -(m.icon + m.gap), 0) : inner.adjusted(m.icon + m.gap, 0, 0, 0);
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width());
    const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    // One line: a wrapped last word (an Arabic suffix measures a little wider laid out) would
    // fall below the chip and vanish.
    QTextOption option(align);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(textBox), shown, option);
}

} // namespace zavod
