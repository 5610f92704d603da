#pragma once

#include "core/ui/icons.h"

#include <QAbstractButton>

namespace zavod {

// One tab of the inventory screen's strip: an icon and a label, filled with the primary colour
// while it is the current tab.
class InventoryTabButton : public QAbstractButton {
    Q_OBJECT
public:
    InventoryTabButton(IconGlyph glyph, const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    IconGlyph m_glyph;
    bool m_hovered = false;
};

} // namespace zavod
