#pragma once

#include "core/ui/auto_direction_text.h"

namespace zavod {

// A text cell of the inventory tables: the table's cell font, at most `maxLines` lines cut with an
// ellipsis, the whole text in its tool tip.
class TableCellText : public AutoDirectionText {
    Q_OBJECT
public:
    explicit TableCellText(const QString& text, int maxLines, QWidget* parent = nullptr);

    // A little more than the measured width: the measure of a shaped Arabic name falls a few
    // pixels short of the wrapped layout, which would break it in two.
    QSize sizeHint() const override;
};

} // namespace zavod
