/*
 * Lets the cashier pick an open order to take back into the cart. The constructor lays out the
 * header, the empty-state text and the list, then subscribes to the controller's open orders; each
 * change runs `rebuild`, which refills the model and fits the list's height. A click on a row
 * starts `resumeOrder` as a detached coroutine that passes the order's id to the controller and
 * accepts the dialog from a callback. Controller and dialog are held by QPointer, because either
 * may go while a coroutine waits.
 */
#include "pos/ui/open_orders_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/cafe_list_dialog_parts.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/open_orders_list.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInnerSpace = 20;
constexpr int kHeaderRoom = 64;

} // namespace

OpenOrdersDialog::OpenOrdersDialog(PosController& controller, QWidget* parent, AskUnsavedCart askUnsaved)
    : AppDialog(parent)
    , m_controller(&controller)
    , m_askUnsaved(askUnsaved ? std::move(askUnsaved) : CafeDialogs::unsavedCartDialog())
{
    setObjectName(u"openOrdersDialog"_s);
    new OutsideClickCloser(this);
    content()->setContentsMargins(kInnerSpace, kInnerSpace, kInnerSpace, kInnerSpace);
    const QSize room = dialogRoomOver(parent, QSize(kMaxWidth, kMaxHeight));
    auto* frame = new QWidget;
    frame->setFixedWidth(room.width() - 2 * kInnerSpace);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    m_empty = new QLabel(trKey(u"pos.cafe.noOpenOrders"_s));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(activeTheme().font(14, QFont::Normal));
    m_empty->setMinimumHeight(96);
    setStyleRole(m_empty, u"muted"_s);
    column->addWidget(m_empty);

    m_model = new OpenOrdersModel(this);
    m_list = new QListView;
    m_list->setObjectName(u"openOrdersList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OpenOrderRowDelegate(m_list));
    // One row height for all: the view lays out a long list without measuring each row.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(u"#openOrdersList { background: transparent; }"_s);
    // What is left for rows once both margins and the header's share are taken off: with the full
    // 620 px, 620 - 40 - 64 = 516. It has to be set before the first `rebuild`, which caps the
    // list's height with it.
    m_listRoom = room.height() - 2 * kInnerSpace - kHeaderRoom;
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            // `orderAt` returns a reference into the model, but `resumeOrder` takes its order by
            // value, so the coroutine keeps its own copy if the model is refilled while it waits.
            runDetached(u"OpenOrdersDialog.resumeOrder"_s, resumeOrder(m_model->orderAt(index.row())));
        }
    });
    column->addWidget(m_list);

    // The notifier reports later changes only, hence the direct `rebuild` for the first fill. Both
    // need the model, list and empty text made above.
    m_openWatch = controller.openOrders.addNotifier([this] { rebuild(); });
    rebuild();
}

OpenOrdersDialog::~OpenOrdersDialog() = default;

QWidget* OpenOrdersDialog::buildHeader()
{
    const CafeListDialogHeader header = cafeListDialogHeader(
        IconGlyph::receipt, trKey(u"pos.cafe.openOrdersTitle"_s), [this] { reject(); });
    m_cancel = header.cancel;
    m_cancel->setObjectName(u"openOrdersCancel"_s);
    return header.row;
}

int OpenOrdersDialog::rowCount() const
{
    return m_model->rowCount();
}

const Order& OpenOrdersDialog::rowOrder(int index) const
{
    return m_model->orderAt(index);
}

void OpenOrdersDialog::rebuild()
{
    QList<Order> open = m_controller ? m_controller->openOrders.value() : QList<Order>();
    // Counted before the list is moved into the model; visibility and height below depend on it.
    const int count = int(open.size());
    m_model->setOrders(std::move(open));
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);
    // As tall as its rows up to the room there is; past that it scrolls.
    m_list->setFixedHeight(qMin(qMax(count, 1) * OpenOrderRowDelegate::rowHeight(), m_listRoom));
    // The constructor's call comes before the dialog is shown and skips this; later changes resize
    // it in place and centre it again.
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

QCoro::Task<> OpenOrdersDialog::resumeOrder(Order order)
{
    if (!m_controller || m_resuming) {
        co_return;
    }
    // Blocks a second tap while the first order is still being taken over.
    m_resuming = true;
    QPointer<OpenOrdersDialog> self(this);
    const QPointer<PosController> till = m_controller;
    // The callback may run after the dialog was closed or destroyed, so it checks both before
    // accepting.
    co_await till->resumeOrder(order.id, m_askUnsaved, [self] {
        if (self && self->isVisible()) {
            self->accept();
        }
    });
    // The dialog may be gone after the wait, and the flag is its member. Clearing it lets the
    // cashier try again when the order was not taken.
    if (stillAlive(self)) {
        m_resuming = false;
    }
}

QCoro::Task<> openOpenOrdersDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<OpenOrdersDialog> dialog = new OpenOrdersDialog(controller, parent);
    co_await awaitDialog(dialog.get());
    // The pointer is null here if the parent was destroyed during the wait and took the dialog
    // with it.
    if (dialog) {
        dialog->deleteLater();
    }
}

} // namespace zavod
