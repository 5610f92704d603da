#pragma once

#include "core/ui/icons.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zavod {

// A card with a tinted icon square, a label, a large value and an optional subtitle, as on the
// dashboard. The value is already formatted; it shrinks to fit rather than being cut.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(const QString& label, const QString& value, IconGlyph glyph, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setSubtitle(const QString& subtitle);
    // Without a colour of its own the card uses the theme's primary colour.
    void setColor(std::optional<QColor> color);
    // The value's font size in pixels and weight, and its colour (the text colour when none).
    void setValueStyle(int pixelSize, QFont::Weight weight, std::optional<QColor> color = std::nullopt);
    // Lines the label may take before it is cut with an ellipsis (1 by default).
    void setLabelLines(int lines);
    // The value's font as it is drawn before it shrinks to fit.
    QFont valueFont() const;

    QString value() const { return m_value; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    QString m_subtitle;
    IconGlyph m_glyph;
    std::optional<QColor> m_color;
    int m_valueSize = 20;
    QFont::Weight m_valueWeight = QFont::Bold;
    std::optional<QColor> m_valueColor;
    int m_labelLines = 1;
};

} // namespace zavod
