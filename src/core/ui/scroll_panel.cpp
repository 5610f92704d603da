#include "core/ui/scroll_panel.h"

#include <QScrollBar>

namespace zavod {

ScrollPanel::ScrollPanel(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The body shows the page colour of whatever it is placed on.
    viewport()->setAutoFillBackground(false);
    if (content) {
        setWidget(content);
        // QScrollArea::setWidget turns the fill on; the body stays see-through.
        content->setAutoFillBackground(false);
    }
    verticalScrollBar()->setValue(0);
}

} // namespace zavod
