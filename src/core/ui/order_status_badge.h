#pragma once

#include "core/ui/icons.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace zavod {

// A badge's natural size and its painting into `box`, for lists that draw their rows without a
// widget per row; the widget below paints through the same functions.
QSize statusBadgeSize(const QString& label, std::optional<IconGlyph> glyph, bool compact);
void paintStatusBadge(QPainter& painter, const QRect& box, const QString& label, const QColor& color,
    std::optional<IconGlyph> glyph, bool compact, Qt::LayoutDirection direction);
// The tint of a badge of `color` as painted over the theme's surface, and the text colour on it:
// the colour moved just far enough towards white or black to read at 4.5:1 in either theme.
QColor statusBadgeFill(const QColor& color);
QColor statusBadgeInk(const QColor& color);

// A pill-shaped label tinted with one colour, with an optional icon: order and table states.
class OrderStatusBadge : public QWidget {
    Q_OBJECT
public:
    OrderStatusBadge(const QString& label, const QColor& color, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColor(const QColor& color);
    void setGlyph(std::optional<IconGlyph> glyph);
    void setCompact(bool compact);

    QString label() const { return m_label; }
    // statusBadgeFill and statusBadgeInk of the badge's colour.
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    std::optional<IconGlyph> m_glyph;
    bool m_compact = false;
};

} // namespace zavod
