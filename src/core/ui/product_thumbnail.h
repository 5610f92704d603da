#pragma once

#include <QImage>
#include <QWidget>

namespace zavod {

// A product picture cut to a rounded square, or a placeholder when there is no picture or the
// file cannot be decoded. Pictures are decoded at twice the shown size, so long lists do not
// hold full-size images.
class ProductThumbnail : public QWidget {
    Q_OBJECT
public:
    ProductThumbnail(int size, int radius, QWidget* parent = nullptr);

    // An absolute file path as resolved by the product picture store; empty for none.
    void setImageFile(const QString& filePath);
    // True while the placeholder is drawn.
    bool showsPlaceholder() const { return m_image.isNull(); }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    int m_radius;
    QString m_file;
    QImage m_image;
};

} // namespace zavod
