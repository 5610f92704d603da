/*
 * Paints small rounded labels for a purchase's status and for how far it is paid, and sets them
 * side by side in a row. Total and paid amount are turned into a tone first and the tone into a
 * text key, so colour and wording cannot disagree. Label and tone are fixed at construction, so a
 * changed purchase or language needs new chips.
 */
#include "purchases/ui/purchase_chips.h"

#include "core/translations.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadH = 8;
constexpr int kPadV = 3;
constexpr qreal kRadius = 5;
constexpr qreal kTextPixels = 11.5;
constexpr int kChipGap = 6;

PurchaseChip::Tone paymentTone(qint64 total, qint64 paid)
{
    // Tested first, or a full payment would count as partial. For a total of 1000, 1000 paid is
    // good, 400 partial and 0 bad; a total of 0 with nothing paid is good.
    if (paid >= total) {
        return PurchaseChip::Tone::good;
    }
    return paid > 0 ? PurchaseChip::Tone::partial : PurchaseChip::Tone::bad;
}

QString paymentKey(qint64 total, qint64 paid)
{
    switch (paymentTone(total, paid)) {
    case PurchaseChip::Tone::good:
        return u"purchases.chipPaid"_s;
    case PurchaseChip::Tone::partial:
        return u"purchases.chipPartial"_s;
    case PurchaseChip::Tone::bad:
        break;
    }
    return u"purchases.chipUnpaid"_s;
}

bool isCancelled(const QString& status)
{
    // An exact, case-sensitive match; every other status is shown as received.
    return status == u"cancelled"_s;
}

} // namespace

PurchaseChip::PurchaseChip(QString label, Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The label is painted, not held by a child widget, so assistive tools get its text from here.
    setAccessibleName(m_label);
}

QColor PurchaseChip::fillColor() const
{
    switch (m_tone) {
    case Tone::good:
        return QColor(0xE8, 0xF5, 0xE9);
    case Tone::partial:
        return QColor(0xFF, 0xF3, 0xE0);
    case Tone::bad:
        break;
    }
    return QColor(0xFF, 0xEB, 0xEE);
}

QColor PurchaseChip::textColor() const
{
    switch (m_tone) {
    case Tone::good:
        return QColor(0x1B, 0x5E, 0x20);
    case Tone::partial:
        return QColor(0x9A, 0x5B, 0x00);
    case Tone::bad:
        break;
    }
    return QColor(0xB7, 0x1C, 0x1C);
}

QFont PurchaseChip::labelFont()
{
    // The point size set below replaces the 12 asked for here. At 96 dpi, 11.5 * 0.75 = 8.625
    // points come out as 11.5 pixels.
    QFont font = activeTheme().font(12, QFont::DemiBold);
    // Pixel sizes are whole numbers; the half pixel comes through the point size.
    font.setPointSizeF(kTextPixels * 0.75);
    return font;
}

QSize PurchaseChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A label 40 wide and 14 high gives 16 + 40 + 1 = 57 by 6 + 14 = 20.
    return {2 * kPadH + metrics.horizontalAdvance(m_label) + 1, 2 * kPadV + metrics.height()};
}

void PurchaseChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setFont(labelFont());
    // The pen was switched off to fill without an outline; text drawn without one would not show.
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

PurchaseStatusChip::PurchaseStatusChip(const QString& status, QWidget* parent)
    : PurchaseChip(trKey(isCancelled(status) ? u"purchases.chipCancelled"_s : u"purchases.chipReceived"_s),
        isCancelled(status) ? Tone::bad : Tone::good, parent)
{
}

PurchasePaymentChip::PurchasePaymentChip(qint64 total, qint64 paid, QWidget* parent)
    : PurchaseChip(trKey(paymentKey(total, paid)), paymentTone(total, paid), parent)
{
}

QWidget* purchaseChipsRow(const Purchase& purchase, bool paymentEvenIfCancelled)
{
    // Has no parent yet, so the caller must place or delete it; the layout makes the chips its
    // children.
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kChipGap);
    row->addWidget(new PurchaseStatusChip(purchase.status), 0, Qt::AlignVCenter);
    if (paymentEvenIfCancelled || !isCancelled(purchase.status)) {
        row->addWidget(new PurchasePaymentChip(purchase.total, purchase.paidAmount), 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return cell;
}

} // namespace zavod
