/*
 * Lists the parked carts and lets the user resume or discard one. The list is rebuilt whole
 * whenever the controller's held orders change, so a discard goes to the controller and the tile
 * disappears through that change. Resuming works the other way round: the dialog only records the
 * choice and closes, and openHeldOrdersDialog() then asks the controller to resume it. Both waits
 * can outlast the objects involved, so dialog and controller are held weakly and checked again
 * afterwards.
 */
#include "pos/ui/held_orders_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "pos/pos_controller.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

HeldOrdersDialog::HeldOrdersDialog(PosController& controller, QWidget* parent)
    : AppDialog(parent)
    , m_controller(&controller)
{
    new OutsideClickCloser(this);
    auto* frame = new QWidget;
    frame->setFixedWidth(kContentWidth);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    m_empty = new QLabel(trKey(u"pos.noHeldOrders"_s));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(activeTheme().font(14, QFont::Normal));
    m_empty->setMinimumHeight(96);
    setStyleRole(m_empty, u"muted"_s);
    column->addWidget(m_empty);

    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    auto* scroll = new ScrollPanel(m_listHost);
    m_scroll = scroll;
    scroll->setObjectName(u"heldOrdersScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kListMaxHeight);
    scroll->setStyleSheet(
        u"#heldOrdersScroll, #heldOrdersScroll > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll);

    // The notifier runs on later changes only, hence the direct rebuild() after it. m_heldWatch is
    // the last member and so is destroyed first, which ends the notifications before the list they
    // would touch goes away.
    m_heldWatch = controller.heldOrders.addNotifier([this] { rebuild(); });
    rebuild();
}

HeldOrdersDialog::~HeldOrdersDialog() = default;

QWidget* HeldOrdersDialog::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new QLabel(trKey(u"pos.heldOrdersTitle"_s));
    const AppTheme& theme = activeTheme();
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    row->addWidget(title, 1);
    m_close = new TooltipIconButton(IconGlyph::close, trKey(u"pos.close"_s));
    m_close->setAction([this] { reject(); });
    row->addWidget(m_close);
    return header;
}

// Builds one row and also appends its controls to m_tiles, so it must be called in list order for
// the tile indexes to match the held orders.
QWidget* HeldOrdersDialog::buildTile(const HeldOrder& order)
{
    auto* tile = new QWidget;
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 10, 0, 10);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    Tile shown;
    shown.title = new QLabel(order.label);
    shown.title->setFont(activeTheme().font(15, QFont::DemiBold));
    // The label is free text; plain format keeps anything that looks like markup from being
    // rendered.
    shown.title->setTextFormat(Qt::PlainText);
    shown.subtitle = new QLabel(trKey(u"pos.heldAt"_s, {{u"when"_s, formatDateTime(order.createdAt)}}));
    shown.subtitle->setFont(activeTheme().font(12, QFont::Normal));
    setStyleRole(shown.subtitle, u"muted"_s);
    texts->addWidget(shown.title);
    texts->addWidget(shown.subtitle);
    row->addLayout(texts, 1);

    shown.discard = new TooltipIconButton(IconGlyph::close, trKey(u"pos.discardAction"_s));
    shown.discard->setColor(activeTheme().scheme.error);
    // Both actions capture the order by value, since a rebuild can replace the list while a tile's
    // action is still to run.
    shown.discard->setAction([this, order] { runDetached(u"HeldOrdersDialog.discard"_s, discard(order)); });
    row->addWidget(shown.discard, 0, Qt::AlignVCenter);
    shown.resume = new AppButton(trKey(u"pos.resume"_s), AppButtonVariant::primary);
    shown.resume->setGlyph(IconGlyph::restore);
    shown.resume->setOnPressed([this, order] { resume(order); });
    row->addWidget(shown.resume, 0, Qt::AlignVCenter);
    m_tiles.append(shown);
    return tile;
}

// Replaces all rows. The empty text and the list are shown in turn, never together.
void HeldOrdersDialog::rebuild()
{
    // Taking an item out of a layout hands over the item but does not delete its widget, so both
    // are released here. The closing stretch has no widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deferred, because a rebuild may be reached from a button that is itself in one of
            // these rows.
            widget->deleteLater();
        }
        delete item;
    }
    // Dropped along with the rows, so no index leads to a control that is due for deletion.
    m_tiles.clear();
    const QList<HeldOrder> held = m_controller ? m_controller->heldOrders.value() : QList<HeldOrder>();
    m_empty->setVisible(held.isEmpty());
    m_scroll->setVisible(!held.isEmpty());
    for (qsizetype i = 0; i < held.size(); ++i) {
        // Dividers go between rows only: three orders get two.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            setStyleRole(divider, u"divider"_s);
            m_list->addWidget(divider);
        }
        m_list->addWidget(buildTile(held.at(i)));
    }
    // Takes up spare height, so a few rows stay at the top.
    m_list->addStretch(1);
    // A change while the dialog is open alters its height, so it is fitted and centred again. The
    // first call, from the constructor, skips this.
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

// The index counts from 0 and must be below tileCount().
QString HeldOrdersDialog::tileTitle(int tile) const
{
    return m_tiles.at(tile).title->text();
}

QString HeldOrdersDialog::tileSubtitle(int tile) const
{
    return m_tiles.at(tile).subtitle->text();
}

// The choice is stored before accept(), because the code waiting for the dialog reads it once the
// dialog has closed.
void HeldOrdersDialog::resume(const HeldOrder& order)
{
    m_chosen = order;
    accept();
}

// Takes the order by value: the coroutine keeps its own copy while the confirmation is open.
QCoro::Task<> HeldOrdersDialog::discard(HeldOrder order)
{
    QPointer<HeldOrdersDialog> self(this);
    ConfirmRequest request;
    request.title = trKey(u"pos.discardHeldTitle"_s);
    request.message = trKey(u"pos.discardHeldMessage"_s, {{u"label"_s, order.label}});
    request.confirmLabel = trKey(u"pos.discardAction"_s);
    request.danger = true;
    const bool confirmed = co_await showConfirmDialog(this, request);
    // The order of the tests matters: m_controller is a member, so it may be read only once the
    // dialog is known to be alive.
    if (!confirmed || !stillAlive(self) || !m_controller) {
        co_return;
    }
    co_await m_controller->discardHeldOrder(order);
}

QCoro::Task<> openHeldOrdersDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // The reference cannot tell whether the controller still exists after the wait; this pointer
    // can.
    const QPointer<PosController> till(&controller);
    const QPointer<HeldOrdersDialog> dialog = new HeldOrdersDialog(controller, parent);
    const int outcome = co_await awaitDialog(dialog.get());
    std::optional<HeldOrder> chosen;
    // The choice is copied out before the dialog is released. If the dialog was destroyed
    // meanwhile, nothing is chosen and nothing is resumed.
    if (dialog) {
        chosen = dialog->chosen();
        dialog->deleteLater();
    }
    if (outcome == QDialog::Accepted && chosen && till) {
        co_await till->resumeHeldOrder(*chosen);
    }
}

} // namespace zavod
