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
};

} // namespace zavod
