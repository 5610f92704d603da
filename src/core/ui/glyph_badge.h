#pragma once

#include "core/ui/icons.h"

#include <QWidget>

namespace zavod {

// A glyph centred on a rounded square: on the brand gradient in white, or on the theme's
// primary container in the primary colour. Colours are read from the active theme when painted.
class GlyphBadge : public QWidget {
    Q_OBJECT
public:
    enum class Look { brand, tinted };

    GlyphBadge(IconGlyph glyph, Look look, int size, int glyphSize, QWidget* parent = nullptr);

    IconGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_glyph;
    Look m_look;
    int m_glyphSize;
};

} // namespace zavod
