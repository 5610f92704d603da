#pragma once

#include <QProxyStyle>

namespace zavod {

// The program's widget style: Fusion underneath (the same look on every desktop), with the
// behaviour the themes ask for that a style sheet cannot express.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit AppStyle(QStyle* base);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;
    // Arrows of combo boxes, spin boxes and menus in the program's own chevron glyphs.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace zavod
