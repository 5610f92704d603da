#pragma once

#include "pos/product_grid_layout.h"
#include "products/product.h"

#include <QAbstractButton>

#include <functional>

class QLabel;

namespace zavod {

class AutoDirectionText;
class HasOptionsMark;
class ProductTileFooter;
class ProductTileImage;

// One product of the grid as a card: picture with its stock badge and options mark, name and
// price. A click (or Enter while focused) is the tap.
class ProductTile : public QAbstractButton {
    Q_OBJECT
public:
    ProductTile(const Product& product, const ProductGridLayout& layout, bool optionsMark,
        std::function<void()> onTap, QWidget* parent = nullptr);

    const Product& product() const { return m_product; }
    // What the price line reads: the price, or "from" the price for a product with variants.
    static QString priceText(const Product& product);
    QString nameText() const;
    QString shownPrice() const;
    ProductTileImage* image() const { return m_image; }
    ProductTileFooter* stockBadge() const { return m_badge; }
    // Null when the product offers no choices.
    HasOptionsMark* optionsMark() const { return m_mark; }
    void setGridLayout(const ProductGridLayout& layout);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeParts();

    Product m_product;
    ProductGridLayout m_layout;
    ProductTileImage* m_image;
    ProductTileFooter* m_badge;
    HasOptionsMark* m_mark = nullptr;
    AutoDirectionText* m_name;
    QLabel* m_price;
};

} // namespace zavod
