/*
 * Gives the selling panels fonts and colours from the theme active at the time of the call, plus
 * thin dividers and a way to empty a layout.
 */
#include "pos/ui/till_look.h"

#include "core/ui/theme.h"

#include <QFrame>
#include <QLayout>

namespace zavod::till {

using namespace Qt::StringLiterals;

QFont font(qreal pixelSize, QFont::Weight weight)
{
    return activeTheme().font(qRound(pixelSize), weight);
}

QWidget* divider(bool vertical, QWidget* parent)
{
    auto* line = new QFrame(parent);
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    setStyleRole(line, u"divider"_s);
    return line;
}

void clearLayout(QLayout& layout)
{
    // takeAt hands over the item, so it is deleted here; the rest move up to index 0.
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QColor mutedInk()
{
    return activeTheme().scheme.onSurfaceVariant;
}

} // namespace zavod::till
