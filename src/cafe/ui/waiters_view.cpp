/*
 * Builds the waiters page and keeps it in step with the controller's properties. User input goes
 * to the controller as detached tasks, and the results come back through property notifiers that
 * redraw the affected part. Changes to the list, counts, phones, total or page share one deferred
 * render(), while loading, addresses, the filter chip and the permission are applied directly. The
 * controller is held by a QPointer, so handlers that can outlive it test it first.
 */
#include "cafe/ui/waiters_view.h"

#include "cafe/ui/waiter_connect_dialog.h"
#include "cafe/ui/waiter_connect_info_bar.h"
#include "cafe/ui/waiter_form_dialog.h"
#include "cafe/ui/waiter_password_dialog.h"
#include "cafe/ui/waiters_list.h"
#include "cafe/waiters_controller.h"
#include "core/async.h"
#include "core/page_summary.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

// Builds the widgets first, then connects their signals, then watches the controller, and last
// applies the current values. The notifiers and render functions use the widgets, so these must
// exist by then.
WaitersView::WaitersView(WaitersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // Two buttons stand for the same action, one labelled and one icon only; renderConnectButton
    // shows at most one of them.
    const QString connectKey = u"waiters-connect-phone"_s;
    m_connect = new AppButton(trKey(u"waiters.connectPhone"_s), AppButtonVariant::secondary);
    m_connect->setObjectName(connectKey);
    m_connect->setGlyph(IconGlyph::dialpad);
    m_connect->setOnPressed([this] { openConnectPhoneDialog(); });
    m_connectIcon = new QToolButton;
    m_connectIcon->setObjectName(connectKey + u"-icon"_s);
    m_connectIcon->setIcon(glyphIcon(IconGlyph::dialpad, activeTheme().scheme.primary));
    m_connectIcon->setIconSize(QSize(20, 20));
    m_connectIcon->setToolTip(trKey(u"waiters.connectPhone"_s));
    m_connectIcon->setStyleSheet(
        u"QToolButton { border: 1px solid %1; border-radius: 8px; padding: 7px; }"_s.arg(
            cssColor(activeTheme().fixed.fieldBorder)));
    connect(m_connectIcon, &QToolButton::clicked, this, [this] { openConnectPhoneDialog(); });
    m_newWaiter = new AppButton(trKey(u"waiters.newWaiter"_s));
    m_newWaiter->setGlyph(IconGlyph::add);
    // The pointer is tested at press time, as the button can outlive the controller. Passing
    // nullopt opens the form for a new waiter.
    m_newWaiter->setOnPressed([this] {
        if (m_controller) {
            WaiterFormDialog::open(m_controller, std::nullopt, this);
        }
    });

    m_infoBar = new WaiterConnectInfoBar;
    m_search = new SearchField;
    m_search->setHint(trKey(u"waiters.searchHint"_s));
    m_search->setFixedWidth(kSearchWidth);
    // The search text and the chip state are restored before their signals are connected below, so
    // filling them in does not send the controller a new search or filter change.
    m_search->setText(controller.waiterSearch.value());
    m_disabledChip = new FilterChip(trKey(u"waiters.showDisabled"_s));
    m_disabledChip->setChecked(controller.showDisabled.value());
    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    filters->addWidget(m_search);
    filters->addWidget(m_disabledChip);
    filters->addStretch(1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_list = new WaitersList;
    m_pagination = new PaginationBar;
    // Stays hidden until renderPager finds more than one page.
    m_pagination->setVisible(false);

    auto* inner = new QWidget;
    auto* top = new QVBoxLayout;
    top->setContentsMargins(20, 16, 20, 12);
    top->setSpacing(12);
    top->addWidget(m_infoBar);
    top->addLayout(filters);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(divider);
    column->addWidget(m_list, 1);
    column->addWidget(m_pagination);
    // The overlay wraps the whole inner page and is itself the stack's content widget, so
    // m_content and m_overlay point to the same object.
    m_overlay = new LoadingOverlay(inner);
    m_content = m_overlay;

    m_restricted = new EmptyStateView(IconGlyph::lock, trKey(u"waiters.restricted"_s));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_content);
    m_stack->addWidget(m_restricted);
    m_frame = MainLayout::framePage(
        this, trKey(u"waiters.title"_s), m_stack, {m_connect, m_connectIcon, m_newWaiter});

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"WaitersController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    // The comparison drops a toggle that matches the controller's value, so only a real change
    // starts a task.
    connect(m_disabledChip, &FilterChip::toggled, this, [this](bool show) {
        if (m_controller && m_controller->showDisabled.value() != show) {
            runDetached(u"WaitersController.setShowDisabled"_s, m_controller->setShowDisabled(show));
        }
    });
    connect(m_pagination, &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"WaitersController.changePage"_s, m_controller->changePage(page));
        }
    });
    connect(m_list, &WaitersList::cardAction, this, [this](const QString& key, const Waiter& waiter) {
        if (m_controller) {
            runDetached(u"WaitersController.onCardAction"_s, m_controller->onCardAction(key, waiter));
        }
    });
    // The controller answers a card action with these two signals when a dialog is needed: a click
    // goes from the card through the list to onCardAction, and the request comes back here. As the
    // controller is the sender, m_controller is set while they run.
    connect(&controller, &WaitersController::editRequested, this,
        [this](const Waiter& waiter) { WaiterFormDialog::open(m_controller, waiter, this); });
    connect(&controller, &WaitersController::passwordRequested, this,
        [this](const Waiter& waiter) { WaiterPasswordDialog::open(m_controller, waiter, this); });

    // One load can change several of these properties in turn. The zero-delay debouncer gathers
    // such a burst into one render(), so the cards are not rebuilt for each property or from a
    // half-updated set. This assignment has to come before the push_back calls, because it
    // replaces the vector's contents; a notifier stops watching once destroyed.
    m_watches = onAnyChange({&controller.waiterList, &controller.orderCounts, &controller.connectedPhones,
                                &controller.waiterTotal, &controller.waiterPage},
        [this] { m_render.run([this] { render(); }); });
    m_watches.push_back(controller.loading.addNotifier([this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->loading.value());
        }
    }));
    m_watches.push_back(controller.serverAddresses.addNotifier([this] {
        if (m_controller) {
            m_infoBar->setAddresses(m_controller->serverAddresses.value());
        }
    }));
    m_watches.push_back(controller.showDisabled.addNotifier([this] {
        if (m_controller) {
            // Blocks the chip's toggled signal while it is set from the controller, so the update
            // is not sent back as user input.
            const QSignalBlocker quiet(m_disabledChip);
            m_disabledChip->setChecked(m_controller->showDisabled.value());
        }
    }));
    m_watches.push_back(controller.canManageWaiters.addNotifier([this] { renderPermission(); }));
    // Notifiers run on later changes only, so the values already present are applied by hand here
    // and in the lines below.
    m_overlay->setLoading(controller.loading.value());
    m_infoBar->setAddresses(controller.serverAddresses.value());
    renderPermission();
    render();
}

bool WaitersView::showsScreen() const
{
    return m_stack->currentWidget() == m_content;
}

// May run from the debouncer after the controller is gone, hence the test. It is also the guard
// for renderPager, which uses the controller without a test of its own.
void WaitersView::render()
{
    if (!m_controller) {
        return;
    }
    m_list->setWaiters(m_controller->waiterList.value(), m_controller->orderCounts.value(),
        m_controller->connectedPhones.value());
    renderPager();
}

void WaitersView::renderPager()
{
    const int total = m_controller->waiterTotal.value();
    const int page = m_controller->waiterPage.value();
    // The bar gets its state even when it is about to be hidden, so it is current if a second page
    // appears.
    const int pages = summarizePage(total, page, WaitersController::kPageSize).pageCount;
    m_pagination->setState(total, page, WaitersController::kPageSize);
    m_pagination->setVisible(pages > 1);
}

// A missing controller counts as no permission and leads to the notice. The connect buttons depend
// on the permission as well as the width, so they are refreshed from here too.
void WaitersView::renderPermission()
{
    const bool allowed = m_controller && m_controller->canManageWaiters.value();
    m_stack->setCurrentWidget(allowed ? m_content : static_cast<QWidget*>(m_restricted));
    m_newWaiter->setVisible(allowed);
    renderConnectButton();
}

void WaitersView::renderConnectButton()
{
    const bool allowed = m_controller && m_controller->canManageWaiters.value();
    // Measures the top-level window, not this view, which may share the window with other widgets.
    // At 1200 px the labelled button shows, at 1199 px the icon.
    const bool wide = window()->width() >= kWideWindow;
    m_connect->setVisible(allowed && wide);
    m_connectIcon->setVisible(allowed && !wide);
}

void WaitersView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderConnectButton();
}

// Until the view is placed in a window, window() is the view itself, so the choice made in the
// constructor may rest on the wrong width. It is made again once the view is shown.
void WaitersView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    renderConnectButton();
}

void WaitersView::openConnectPhoneDialog()
{
    WaiterConnectDialog::open(this);
}

} // namespace zavod
