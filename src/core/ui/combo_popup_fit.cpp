#include "core/ui/combo_popup_fit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Room beside the widest entry's own padding, so its last letter does not touch the edge.
constexpr int kSlack = 8;

} // namespace

ComboPopupFit::ComboPopupFit(QComboBox* box)
    : QObject(box)
{
    setObjectName(u"comboPopupFit"_s);
    box->installEventFilter(this);
}

void ComboPopupFit::attach(QComboBox* box)
{
    if (!box || box->findChild<ComboPopupFit*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new ComboPopupFit(box);
    fit(box);
}

int ComboPopupFit::neededWidth(const QComboBox* box)
{
    QAbstractItemView* view = box->view();
    const int entries = qMax(0, view->sizeHintForColumn(box->modelColumn()));
    const int frame = 2 * view->frameWidth();
    // The list may still need a scroll bar on a low screen.
    const int bar = view->verticalScrollBar()->sizeHint().width();
    return entries + frame + bar + kSlack;
}

void ComboPopupFit::fit(QComboBox* box)
{
    if (!box) {
        return;
    }
    // Every entry in view; the combo box itself keeps the list on the screen.
    box->setMaxVisibleItems(qMax(1, box->count()));
    box->view()->setMinimumWidth(box->count() > 0 ? neededWidth(box) : 0);
}

bool ComboPopupFit::eventFilter(QObject* watched, QEvent* event)
{
    // The list opens on a press or a key of the box: fit before it does.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Show:
    case QEvent::FontChange:
        fit(qobject_cast<QComboBox*>(watched));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavod
