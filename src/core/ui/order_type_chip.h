#pragma once

#include "core/icon_glyph.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace zavod {

// The translated name of a café order type ("dine_in", "takeaway", "delivery").
QString orderTypeLabel(const QString& orderType);
// The colour of an order type: dine-in teal, delivery indigo, takeaway and anything else brown.
QColor orderTypeColor(const QString& orderType);
IconGlyph orderTypeGlyph(const QString& orderType);

// The chip's natural size and its painting into `box`, for lists that draw their rows without a
// widget per row; the widget below paints through the same function.
QSize orderTypeChipSize(const QString& orderType, const QString& suffix, bool large);
void paintOrderTypeChip(QPainter& painter, const QRect& box, const QString& orderType, const QString& suffix,
    bool large, Qt::LayoutDirection direction);

// A chip filled with the colour of an order type, holding its icon and label in white, and after
// " · " an optional suffix (a table name). Small or large.
class OrderTypeChip : public QWidget {
    Q_OBJECT
public:
    explicit OrderTypeChip(
        const QString& orderType, const QString& suffix = {}, bool large = false, QWidget* parent = nullptr);

    QString text() const;
    QString orderType() const { return m_orderType; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_orderType;
    QString m_suffix;
    bool m_large;
};

} // namespace zavod
