#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace zavod {

// The ZAVOD POS logo in a box of fixed aspect ratio: the dark artwork for light backgrounds or
// the light artwork for dark ones, decoded at the size it is shown.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    // Width divided by height of the logo box.
    static constexpr qreal kAspectRatio = 1.577174929840973;

    // At least one of `width` and `height`; the other follows from the aspect ratio.
    AppLogo(std::optional<qreal> width, std::optional<qreal> height, bool onLight, QWidget* parent = nullptr);

    // The box size for the given sides, before rounding to whole pixels.
    static QSizeF boxSize(std::optional<qreal> width, std::optional<qreal> height);
    // The resource path of the artwork.
    static QString assetPath(bool onLight);

    void setOnLight(bool onLight);
    bool onLight() const { return m_onLight; }
    QSizeF box() const { return m_box; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF m_box;
    bool m_onLight;
    QImage m_decoded;
    int m_decodedWidth = 0;
};

} // namespace zavod
