#pragma once

#include "core/ui/icons.h"

#include <QWidget>

#include <functional>

namespace zavod {

class AppTheme;

// A glyph drawn at a fixed size in a colour taken from the active theme at paint time, so it
// follows theme switches without being rebuilt.
class GlyphView : public QWidget {
    Q_OBJECT
public:
    using ColorOf = std::function<QColor(const AppTheme&)>;

    GlyphView(IconGlyph glyph, int size, ColorOf color, QWidget* parent = nullptr);

    void setGlyph(IconGlyph glyph);
    void setColor(ColorOf color);
    // Mirror pointing glyphs in right-to-left layouts.
    void setMirroredInRtl(bool mirrored);
    IconGlyph glyph() const { return m_glyph; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_glyph;
    int m_size;
    ColorOf m_color;
    bool m_mirroredInRtl = false;
};

} // namespace zavod
