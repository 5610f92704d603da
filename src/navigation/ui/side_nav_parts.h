#pragma once

#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QWidget>

class QPainterPath;

namespace zavod {

struct SideNavTheme;

// The square of `side` at the centre of `area`: where the panel's glyphs are drawn.
QRectF centredSquare(const QRectF& area, qreal side);

// A pressable part of the side navigation (entry tiles, icon buttons): tracks the pointer and
// keyboard focus and paints the panel's hover, pressed and focus fills over its shape.
class SideNavPressable : public QAbstractButton {
    Q_OBJECT
public:
    explicit SideNavPressable(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    // Draws the state fill of the moment (pressed, keyboard focus, hover) over `shape`.
    void paintStateFill(QPainter& painter, const QPainterPath& shape, const SideNavTheme& theme) const;

    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

// A square icon button in the panel's muted colour.
class SideNavIconButton : public SideNavPressable {
    Q_OBJECT
public:
    static constexpr int kSize = 36;
    static constexpr int kGlyphSize = 20;

    // `mirroredInRtl` for glyphs that point along the reading direction.
    SideNavIconButton(IconGlyph glyph, bool mirroredInRtl, const QString& tooltip, QWidget* parent = nullptr);

    IconGlyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_glyph;
    bool m_mirroredInRtl;
};

// The signed-in user's round avatar: a person glyph on the panel's avatar colour.
class SideNavAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    static constexpr int kGlyphSize = 18;

    explicit SideNavAvatar(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {2 * kRadius, 2 * kRadius}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The brand mark of the panel: a rounded square in the brand gradient with a white glyph.
class SideNavBrandMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 34;
    static constexpr int kRadius = 8;
    static constexpr int kGlyphSize = 20;

    explicit SideNavBrandMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-pixel line across the panel in its divider colour.
class SideNavDivider : public QWidget {
    Q_OBJECT
public:
    explicit SideNavDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavod
