/*
 * Builds a product's expiry cell once, in the constructor, from a single reading of the clock. A
 * missing date gives a dash, an expired or soon-expiring product a tinted chip, and a later date
 * plain text. Each branch leaves m_text on the label that holds the shown text, which text() reads
 * back. The cell never refreshes itself, so a new day needs a new cell.
 */
#include "products/ui/product_expiry_cell.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "products/ui/expiry_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// In logical pixels; dateFont() turns it into 12.5 * 72 / 96 = 9.375 points.
constexpr qreal kDateSize = 12.5;

QFont dateFont(QFont::Weight weight)
{
    QFont font = activeTheme().font(13, weight);
    // 12.5 logical pixels: the pixel size is whole, so the point size carries the half.
    font.setPointSizeF(kDateSize * 72.0 / 96.0);
    return font;
}

void setInk(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

ProductExpiryCell::ProductExpiryCell(const Product& product, int windowDays, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    // One reading serves both the status and the days left, so the chip and the tooltip agree even
    // when midnight passes during construction.
    const QDateTime now = Clock::current().now();
    m_status = product.expiryStatus(windowDays, now);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!product.expiryDate) {
        m_text = new QLabel(u"\u2014"_s);
        setInk(m_text, theme.scheme.onSurfaceVariant);
        row->addWidget(m_text);
        row->addStretch(1);
        return;
    }
    const QString day = formatDate(product.expiryDate->startOfDay());
    if (const std::optional<qint64> days = product.daysUntilExpiry(now)) {
        setToolTip(expiryRelativeText(*days));
    }
    if (m_status == ExpiryStatus::expired || m_status == ExpiryStatus::soon) {
        const ExpiryTint tint = expiryTintColors(m_status, theme);
        auto* chip = new QWidget;
        // The style sheet selects this name, so the background and rounded corners stay on the
        // chip and are not inherited by the widgets inside it.
        chip->setObjectName(u"expiryChip"_s);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(
            u"QWidget#expiryChip { background: %1; border-radius: 6px; }"_s.arg(cssColor(tint.background)));
        auto* inside = new QHBoxLayout(chip);
        inside->setContentsMargins(6, 2, 8, 2);
        inside->setSpacing(4);
        // A copy for the colour callback, which then does not need the cell itself.
        const ExpiryStatus status = m_status;
        auto* icon = new GlyphView(status == ExpiryStatus::expired ? IconGlyph::warning : IconGlyph::clock,
            14, [status](const AppTheme& current) { return expiryTintColors(status, current).foreground; });
        inside->addWidget(icon);
        m_text = new QLabel(day);
        m_text->setFont(dateFont(QFont::Bold));
        setInk(m_text, tint.foreground);
        inside->addWidget(m_text);
        // Fixed in both directions, so the chip hugs its content and the stretch after it takes
        // the rest of the row.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    } else {
        m_text = new QLabel(day);
        m_text->setFont(dateFont(QFont::Medium));
        row->addWidget(m_text);
    }
    row->addStretch(1);
}

QString ProductExpiryCell::text() const
{
    return m_text->text();
}

} // namespace zavod
