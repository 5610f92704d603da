/*
 * Rates a password and paints the result as a partly filled bar with a word beside it.
 * setPassword() stores just the rating, not the password, and asks for a repaint. The accessors
 * and paintEvent() derive fraction, colour and label from that rating through one lookup, so they
 * agree with each other. With no rating the accessors return empty values and nothing is painted,
 * while the size hints stay the same, so the layout does not move.
 */
#include "users/ui/password_strength_meter.h"

#include "core/translations.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeight = 18;
constexpr qreal kBarHeight = 4.0;
constexpr int kLabelGap = 10;

// labelKey points at a string literal, which lives as long as the program, so the struct can be
// copied freely.
struct StrengthLook {
    qreal fraction;
    QColor color;
    const char16_t* labelKey;
};

StrengthLook lookOf(PasswordStrength strength)
{
    switch (strength) {
    case PasswordStrength::weak:
        return {0.25, QColor(0xC6, 0x28, 0x28), u"users.strengthWeak"};
    case PasswordStrength::fair:
        return {0.5, QColor(0xEF, 0x6C, 0x00), u"users.strengthFair"};
    case PasswordStrength::good:
        return {0.75, QColor(0x55, 0x8B, 0x2F), u"users.strengthGood"};
    case PasswordStrength::strong:
        return {1.0, QColor(0x2E, 0x7D, 0x32), u"users.strengthStrong"};
    }
    // Reached only by a value that matches none of the cases above; it gives an empty bar, an
    // invalid colour and an empty key.
    return {0.0, QColor(), u""};
}

} // namespace

PasswordStrengthMeter::PasswordStrengthMeter(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PasswordStrengthMeter::setPassword(const QString& password)
{
    // An empty password has no rating at all, which is different from weak: weak still draws a
    // quarter of the bar.
    m_strength = password.isEmpty() ? std::nullopt : std::optional(passwordStrengthOf(password));
    update();
}

QString PasswordStrengthMeter::label() const
{
    return m_strength ? trKey(QString::fromUtf16(lookOf(*m_strength).labelKey)) : QString();
}

QColor PasswordStrengthMeter::color() const
{
    return m_strength ? lookOf(*m_strength).color : QColor();
}

qreal PasswordStrengthMeter::fraction() const
{
    return m_strength ? lookOf(*m_strength).fraction : 0.0;
}

QFont PasswordStrengthMeter::labelFont() const
{
    return activeTheme().font(12, QFont::DemiBold);
}

QSize PasswordStrengthMeter::sizeHint() const
{
    return {240, kHeight};
}

QSize PasswordStrengthMeter::minimumSizeHint() const
{
    return {120, kHeight};
}

void PasswordStrengthMeter::paintEvent(QPaintEvent*)
{
    if (!m_strength) {
        return;
    }
    const StrengthLook look = lookOf(*m_strength);
    const QString text = label();
    const QFontMetrics metrics(labelFont());
    // The widest of the four names keeps the bar's length steady while the strength changes.
    int labelWidth = 0;
    for (const char16_t* key :
        {u"users.strengthWeak", u"users.strengthFair", u"users.strengthGood", u"users.strengthStrong"}) {
        labelWidth = qMax(labelWidth, metrics.horizontalAdvance(trKey(QString::fromUtf16(key))));
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With a width of 240 and a widest label of 50, the bar gets 240 - 50 - 10 = 180. qMax keeps
    // it at zero when the widget is narrower than the label and gap.
    const qreal barWidth = qMax(0, width() - labelWidth - kLabelGap);
    // In a right-to-left layout the bar sits against the right edge: in the same example it starts
    // at 240 - 180 = 60, leaving the left side for the label.
    const qreal barLeft = rtl ? width() - barWidth : 0.0;
    const QRectF track(barLeft, (height() - kBarHeight) / 2.0, barWidth, kBarHeight);
    QRectF filled = track;
    filled.setWidth(track.width() * look.fraction);
    if (rtl) {
        // setWidth() keeps the left edge, so the filled part has to be moved to grow from the
        // right. At fair it is 90 wide and spans 60 to 150, then 150 to 240 after the move.
        filled.moveRight(track.right());
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(look.color, 0.16));
    painter.drawRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    painter.setBrush(look.color);
    painter.drawRoundedRect(filled, kBarHeight / 2, kBarHeight / 2);
    painter.setPen(look.color);
    painter.setFont(labelFont());
    // The box has the width of the widest label, and the text is aligned to the side facing the
    // bar, so a shorter word keeps the same gap.
    const QRectF labelBox
        = rtl ? QRectF(0, 0, labelWidth, height()) : QRectF(width() - labelWidth, 0, labelWidth, height());
    painter.drawText(labelBox, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), text);
}

} // namespace zavod
