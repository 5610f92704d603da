/*
 * Draws one product card as a button and places its child widgets by hand, without a Qt layout.
 * The constructor creates the children from the product, and placeParts() then computes their
 * rectangles from the current size and `m_layout`, again after a resize or a new grid layout. The
 * card's background, border and pressed tint are painted here, under the children. A click runs
 * the callback handed over at construction.
 */
#include "pos/ui/product_tile.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "pos/ui/product_tile_parts.h"
#include "pos/ui/till_look.h"
#include "products/variant_stock.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kRadius = 10;
constexpr int kBadgeInset = 4;
constexpr int kNameGap = 6;
constexpr int kPriceGap = 2;

} // namespace

ProductTile::ProductTile(const Product& product, const ProductGridLayout& layout, bool optionsMark,
    std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_product(product)
    , m_layout(layout)
{
    setObjectName(u"productTile"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(product.name);
    m_image = new ProductTileImage(this);
    m_image->setImagePath(product.imagePath);
    m_badge = new ProductTileFooter(
        product.stockQty, product.unit, isLowStock(product.stockQty, product.lowStockThreshold), this);
    if (optionsMark) {
        m_mark = new HasOptionsMark(this);
    }
    m_name = new AutoDirectionText(product.name, this);
    m_name->setObjectName(u"tileName"_s);
    m_name->setFont(till::font(ProductGridLayout::kNameFontPx, QFont::DemiBold));
    m_name->setMaxLines(2);
    m_name->setElide(true);
    // Mouse events over the texts go to the tile itself, so a press on them is a press on the
    // button.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_price = new QLabel(priceText(product), this);
    m_price->setObjectName(u"tilePrice"_s);
    m_price->setFont(till::font(ProductGridLayout::kPriceFontPx, QFont::Bold));
    m_price->setStyleSheet(u"color: %1;"_s.arg(activeTheme().scheme.primary.name()));
    m_price->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback may be empty: calling an empty std::function would throw, hence the check.
    connect(this, &QAbstractButton::clicked, this, [tap = std::move(onTap)] {
        if (tap) {
            tap();
        }
    });
    // Comes last because placeParts() uses the picture, badge, name and price without a null
    // check; only the mark may be missing.
    placeParts();
}

QString ProductTile::priceText(const Product& product)
{
    const QString price = formatMoney(product.salePrice);
    return product.hasVariants ? trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(price)}}) : price;
}

QString ProductTile::nameText() const
{
    return m_name->text();
}

QString ProductTile::shownPrice() const
{
    return m_price->text();
}

// Places the parts at once: a new layout can change the text heights while the tile keeps its
// size, and then no resize event would follow.
void ProductTile::setGridLayout(const ProductGridLayout& layout)
{
    m_layout = layout;
    placeParts();
}

QSize ProductTile::sizeHint() const
{
    // The width is rounded down so that a row of tiles cannot outgrow its space, the height up so
    // that nothing is cut: 150.6 by 210.2 gives 150 by 211.
    return {int(std::floor(m_layout.tileWidth)), int(std::ceil(m_layout.tileHeight))};
}

void ProductTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeParts();
}

void ProductTile::placeParts()
{
    const int inset = int(ProductGridLayout::kTileInset);
    // A tile narrower than its two insets gets an inner width of 0, not a negative one. The
    // picture is a square of this side.
    const int inner = qMax(0, width() - 2 * inset);
    const QRect picture(inset, inset, inner, inner);
    m_image->setGeometry(picture);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QSize badge = m_badge->sizeHint();
    // QRect::right() is the last pixel inside, hence the + 1. With a picture from x 8, 100 wide,
    // and a badge of 40, x is 107 + 1 - 4 - 40 = 64, which leaves 4 pixels free at the end. The
    // mark below takes the opposite corner.
    const int endX = rtl ? picture.left() + kBadgeInset : picture.right() + 1 - kBadgeInset - badge.width();
    m_badge->setGeometry(QRect(QPoint(endX, picture.top() + kBadgeInset), badge));
    if (m_mark) {
        const QSize mark = m_mark->sizeHint();
        const int startX
            = rtl ? picture.right() + 1 - kBadgeInset - mark.width() : picture.left() + kBadgeInset;
        m_mark->setGeometry(QRect(QPoint(startX, picture.top() + kBadgeInset), mark));
    }
    // The name takes two lines of its font, which runs taller than the name box; the price
    // follows it, inside the tile's bottom inner space when it must.
    const int nameTop = picture.bottom() + 1 + kNameGap;
    const int priceHeight = int(std::ceil(m_layout.priceBoxHeight));
    // The last - 1 keeps the price off the bottom pixel row, where the border runs.
    const int room = height() - nameTop - kPriceGap - priceHeight - 1;
    // With a name box of 34 and two lines of 38, a room of 36 gives 36, while a room of 30 gives
    // 34: the name box is the lower limit, even when room is negative.
    const int nameHeight = std::max(int(std::ceil(m_layout.nameBoxHeight)),
        std::min(2 * QFontMetrics(m_name->font()).lineSpacing(), room));
    m_name->setGeometry(inset, nameTop, inner, nameHeight);
    m_price->setGeometry(inset, nameTop + nameHeight + kPriceGap, inner, priceHeight);
    // The price keeps to the start side even though its digits read left to right.
    m_price->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute);
}

void ProductTile::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel border on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme.scheme.surface);
    const bool emphasised = underMouse() || hasFocus();
    painter.setPen(
        QPen(emphasised ? theme.scheme.primary : theme.scheme.outlineVariant, emphasised ? 1.2 : 1.0));
    painter.drawRoundedRect(card, kRadius, kRadius);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.scheme.primary, 0.08));
        painter.drawRoundedRect(card, kRadius, kRadius);
    }
}

void ProductTile::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, event)) {
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ProductTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The border depends on underMouse(), so entering and leaving each need a repaint.
    update();
}

void ProductTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace zavod
