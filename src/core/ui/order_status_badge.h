#pragma once

#include "core/ui/icons.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace zavod {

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
    // The tint as painted over the theme's surface, and the text colour on it: the badge's colour,
    // moved just far enough towards white or black to read at 4.5:1 in either theme.
    QColor fillColor() const;
    QColor textColor() const;

    // The size and the painting of a badge drawn straight onto a list row, with no widget.
    static QSize sizeFor(const QString& label, bool withGlyph, bool compact);
    static void paint(QPainter& painter, const QRect& rect, const QString& label, const QColor& color,
        std::optional<IconGlyph> glyph, bool compact, bool rightToLeft);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
    QColor m_color;
    std::optional<IconGlyph> m_glyph;
    bool m_compact = false;
};

} // namespace zavod
