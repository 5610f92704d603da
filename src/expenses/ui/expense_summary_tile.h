#pragma once

#include "core/ui/stat_card.h"

namespace zavod {

// One box of the month summary: a title (the month or a category name), the amount and an
// optional subtitle, at a fixed width so that a row of them scrolls. Hovering shows the whole
// title.
class ExpenseSummaryTile : public StatCard {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;

    ExpenseSummaryTile(
        const QString& title, const QString& value, IconGlyph glyph, QWidget* parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace zavod
