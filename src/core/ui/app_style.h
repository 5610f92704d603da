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
    // Combo boxes get lists that fit their entries (`ComboPopupFit`), line edits a caret on their
    // placeholder's side while empty (`EmptyFieldAlignment`).
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    // Arrows of combo boxes, spin boxes and menus in the program's own chevron glyphs.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace zavod
