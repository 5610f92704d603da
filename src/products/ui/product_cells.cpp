/*
 * Builds the cell widgets of a product row: variants chip, price, stock, status and action
 * buttons. Each takes its data when built and nothing here refreshes it, so a changed product or
 * newly cached variants need a new cell. The chip and the stock cell look variants up in the
 * controller's cache and also work without a controller. A click on the chip, or on the stock of a
 * product with variants, leads to the variants dialog; other stock leads to the adjustment.
 */
#include "products/ui/product_cells.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "products/products_controller.h"
#include "products/stock_adjustment.h"
#include "products/ui/product_variants_dialog.h"
#include "products/variant_stock.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kChipHeight = 18;
constexpr int kChipPadding = 6;
constexpr int kChipIcon = 11;
constexpr int kBadgeGap = 6;
const QColor kActiveText{0x1E, 0x7E, 0x34};
const QColor kActiveFill{0xE6, 0xF4, 0xEA};

QFont chipFont()
{
    // 10.5 logical pixels: pixel sizes are whole, so the point size carries the half.
    QFont font = activeTheme().font(11, QFont::Bold);
    // 10.5 pixels at 96 to the inch is 7.875 points. Setting the point size replaces the 11 given
    // above.
    font.setPointSizeF(10.5 * 72.0 / 96.0);
    return font;
}

// Gives the count when the variants are cached, even for an empty list, and the plain word when
// they aren't or there is no controller.
QString chipText(const ProductsController* controller, const Product& product)
{
    const std::optional<QList<ProductVariant>> cached
        = controller ? controller->catalogue().cachedVariantsOf(product) : std::nullopt;
    if (cached) {
        return trPlural(u"variants.count"_s, cached->size());
    }
    return trKey(u"variants.variants"_s);
}

} // namespace

// The chip text reads m_product because product has been moved from by then, so m_product must be
// declared before m_text.
ProductNameCell::ProductNameCell(ProductsController* controller, Product product, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_product(std::move(product))
    , m_text(chipText(controller, m_product))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(trKey(u"products.variants.stockTitle"_s));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize ProductNameCell::sizeHint() const
{
    // Padding of 12, an icon of 11 and a gap of 4 make 27 pixels beside the text, so a text 40
    // wide asks for 67. paintEvent() places its parts by the same sums, and the two must change
    // together.
    const QFontMetrics metrics(chipFont());
    return {kChipPadding * 2 + kChipIcon + 4 + metrics.horizontalAdvance(m_text), kChipHeight};
}

void ProductNameCell::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill is never wider than the hint, even if the cell is. In a cell 100 wide with a hint
    // of 67 it runs from 0.5 to 66.5; right to left it moves to 33.5 to 99.5, and icon and text
    // swap sides.
    const QRectF box
        = QRectF(0, 0, std::min(width(), sizeHint().width()), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF pill = box;
    if (rtl) {
        pill.moveRight(width() - 0.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.secondaryContainer);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QRectF icon(rtl ? pill.right() - kChipPadding - kChipIcon : pill.left() + kChipPadding,
        (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon);
    paintGlyph(painter, icon, IconGlyph::package, theme.scheme.onSecondaryContainer);
    painter.setPen(theme.scheme.onSecondaryContainer);
    painter.setFont(chipFont());
    const QRectF textBox = rtl ? pill.adjusted(kChipPadding, 0, -(kChipPadding + kChipIcon + 4), 0)
                               : pill.adjusted(kChipPadding + kChipIcon + 4, 0, -kChipPadding, 0);
    painter.drawText(textBox, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), m_text);
}

void ProductNameCell::mouseReleaseEvent(QMouseEvent* event)
{
    // Accepting keeps the click from the parent. Without a controller, for another button or for a
    // release outside, the base handler ignores the event and the parent gets it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_controller) {
        showProductVariantsDialog(m_controller, m_product, window());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

ProductPriceCell::ProductPriceCell(const QString& text, bool semiBold, QWidget* parent)
    : QLabel(text, parent)
{
    setFont(
        activeTheme().font(activeTheme().dataTable.cellTextSize, semiBold ? QFont::DemiBold : QFont::Normal));
    // Trailing is the right edge in left-to-right layouts and the left edge in right-to-left ones.
    setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    setWordWrap(false);
}

// The label has no parent, so the caller has to place it in a layout. The object name in the
// selector ties the style to the badge.
QLabel* makeLowBadge()
{
    const AppTheme& theme = activeTheme();
    auto* badge = new QLabel(trKey(u"products.stock.lowBadge"_s));
    badge->setObjectName(u"lowBadge"_s);
    QFont font = theme.font(10, QFont::Bold);
    badge->setFont(font);
    badge->setStyleSheet(
        u"QLabel#lowBadge { color: %1; background: %2; border-radius: 4px; padding: 1px 5px; }"_s.arg(
            cssColor(theme.scheme.error), cssColor(withOpacity(theme.scheme.error, 0.12))));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

ProductStockCell::ProductStockCell(ProductsController* controller, Product product, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_product(std::move(product))
{
    const AppTheme& theme = activeTheme();
    const std::optional<QList<ProductVariant>> cached
        = controller ? controller->catalogue().cachedVariantsOf(m_product) : std::nullopt;
    // Decided once for both signs of low stock, the error colour of the quantity and the badge, so
    // the two can't disagree.
    m_low = isStockCellLow(m_product, cached);
    m_quantity = new QLabel(stockCellText(m_product));
    m_quantity->setFont(theme.font(theme.dataTable.cellTextSize, QFont::DemiBold));
    if (m_low) {
        QPalette palette = m_quantity->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.error);
        m_quantity->setPalette(palette);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kBadgeGap);
    row->addWidget(m_quantity);
    if (m_low) {
        m_badge = makeLowBadge();
        row->addWidget(m_badge);
    }
    row->addStretch(1);
    if (m_product.hasVariants) {
        const int low = lowVariantCount(m_product, cached);
        QString tip = trKey(u"products.variants.stockTitle"_s);
        if (low >= 1) {
            tip += u'\n' + trKey(u"products.variants.lowCount"_s, {{u"count"_s, QString::number(low)}});
        }
        setToolTip(tip);
    } else {
        setToolTip(trKey(u"products.stock.adjustTooltip"_s));
    }
    setCursor(Qt::PointingHandCursor);
}

QString ProductStockCell::text() const
{
    return m_quantity->text();
}

void ProductStockCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Accepted before the cases split, so the parent doesn't react even when a product with
    // variants has no controller and nothing opens.
    event->accept();
    if (m_product.hasVariants) {
        if (m_controller) {
            showProductVariantsDialog(m_controller, m_product, window());
        }
        return;
    }
    openStockAdjustment(m_product);
}

ProductStatusCell::ProductStatusCell(bool active, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    m_label = new QLabel(trKey(active ? u"products.status.active"_s : u"products.status.inactive"_s));
    m_label->setObjectName(u"statusPill"_s);
    m_label->setFont(theme.font(theme.surfaces.chipTextSize, QFont::Medium));
    const QColor ink = active ? kActiveText : theme.scheme.onSurfaceVariant;
    const QColor fill = active ? kActiveFill : theme.scheme.surfaceContainerHigh;
    m_label->setStyleSheet(
        u"QLabel#statusPill { color: %1; background: %2; border-radius: 10px; padding: 2px 10px; }"_s.arg(
            cssColor(ink), cssColor(fill)));
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the pill keeps its own size at the leading edge.
    row->addStretch(1);
}

// The key serves twice, as the object name and as the translation key of the tooltip, so changing
// it affects both. The button comes without a parent or a click handler; the caller supplies them.
QToolButton* makeRowActionButton(IconGlyph glyph, const QString& key, bool enabled, bool danger)
{
    const ColorScheme& scheme = activeTheme().scheme;
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(glyphIcon(glyph, danger ? scheme.error : scheme.onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(trKey(key));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace zavod
