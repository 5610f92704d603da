#pragma once

#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace zavod {

// An outlined button of the café order header: an icon and a bold label on the surface, the
// border in a colour of the caller's (the order type's, or a warning). The colours follow the
// theme while it paints.
class HeaderOutlineButton : public QAbstractButton {
    Q_OBJECT
public:
    HeaderOutlineButton(IconGlyph glyph, const QString& label, int height, QWidget* parent = nullptr);

    void setBorderColor(const QColor& color);
    QColor borderColor() const { return m_border; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    IconGlyph m_glyph;
    QColor m_border;
    int m_height;
};

} // namespace zavod
