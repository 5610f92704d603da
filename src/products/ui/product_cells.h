#pragma once

#include "core/icon_glyph.h"
#include "products/product.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace zavod {

class ProductsController;

// The cells of a catalogue row that show a product's variants, prices, stock and status. Each
// is built for one row when the table draws it and reads the controller's variant cache then.

// The variants chip under a product's name: the number of its cached variants, or "Variants"
// while none are cached. A click opens the variants' stock view.
class ProductNameCell : public QWidget {
    Q_OBJECT
public:
    ProductNameCell(ProductsController* controller, Product product, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ProductsController> m_controller;
    Product m_product;
    QString m_text;
};

// A price text on one line at the end of its column, semi-bold when asked.
class ProductPriceCell : public QLabel {
    Q_OBJECT
public:
    ProductPriceCell(const QString& text, bool semiBold, QWidget* parent = nullptr);
};

// The stock with its unit, in the error colour and followed by "LOW" when low. A click opens the
// variants' stock view (a product with variants) or the stock adjustment.
class ProductStockCell : public QWidget {
    Q_OBJECT
public:
    ProductStockCell(ProductsController* controller, Product product, QWidget* parent = nullptr);
    QString text() const;
    bool isLow() const { return m_low; }
    // Null when not low.
    QLabel* lowBadge() const { return m_badge; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ProductsController> m_controller;
    Product m_product;
    QLabel* m_quantity;
    QLabel* m_badge = nullptr;
    bool m_low = false;
};

// "Active" on green or "Inactive" on a neutral surface, as a small pill.
class ProductStatusCell : public QWidget {
    Q_OBJECT
public:
    explicit ProductStatusCell(bool active, QWidget* parent = nullptr);
    QString text() const { return m_label->text(); }

private:
    QLabel* m_label;
};

// The "LOW" badge of the stock cell and the variants' table.
QLabel* makeLowBadge();

// An icon button of a table row's actions, named and with the tooltip of the translation `key`;
// the glyph in the error colour for a `danger` action.
QToolButton* makeRowActionButton(IconGlyph glyph, const QString& key, bool enabled, bool danger = false);

} // namespace zavod
