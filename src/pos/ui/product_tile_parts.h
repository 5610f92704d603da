#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace zavod {

// The pieces a product tile is made of: its picture, its stock badge and the options mark.

// The product's picture, fitted into the area without cropping on rounded corners, or the
// placeholder when there is none or it cannot be decoded. Decoded at the area's physical size.
class ProductTileImage : public QWidget {
    Q_OBJECT
public:
    explicit ProductTileImage(QWidget* parent = nullptr);

    // A stored picture name, resolved through the picture store when one is registered.
    void setImagePath(const std::optional<QString>& imagePath);
    bool showsPlaceholder() const;
    // The square the picture was last decoded to fit, in physical pixels; 0 before any.
    int decodedSide() const { return m_decodedSide; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decoding is put off until the area's size is known, at the first paint or query.
    void decodeFor(int side) const;

    QString m_file;
    mutable QImage m_image;
    mutable int m_decodedSide = 0;
};

// The stock badge: quantity and unit, red on light red when low, green on light green otherwise.
class ProductTileFooter : public QWidget {
    Q_OBJECT
public:
    ProductTileFooter(double stockQty, const QString& unit, bool low, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool isLow() const { return m_low; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_low;
};

// The small mark on a tile whose product offers choices (variants or add-ons).
class HasOptionsMark : public QWidget {
    Q_OBJECT
public:
    explicit HasOptionsMark(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavod
