/*
 * Shows the current call in a dialog and rebuilds the whole content when the controller's state
 * changes. Property watches lead to scheduleRender(), which queues one render(); that replaces
 * m_body and wires the new widgets back to the controller through guarded pointers. The ring
 * animation and the half-typed form live in m_ring and m_form, outside the body, so they outlast a
 * rebuild. QtIncomingCallPopupHost opens the panel and keeps a guarded pointer to raise or close
 * it later.
 */
#include "cafe/ui/incoming_call_panel.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "customers/ui/customer_history_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

IncomingCallPanel::IncomingCallPanel(IncomingCallController& controller, QWidget* parent)
    : AppDialog(parent)
    , m_controller(&controller)
{
    setObjectName(u"incomingCallPanel"_s);
    setWindowTitle(trKey(u"orders.call.title"_s));
    content()->setContentsMargins(0, 0, 0, 0);
    // The notifiers are kept in m_watches because a QPropertyNotifier stops reporting once it is
    // destroyed. The first render below runs directly, so the panel has content before it is
    // shown.
    m_watches = onAnyChange(
        {&controller.current, &controller.recentCalls, &controller.busy}, [this] { scheduleRender(); });
    render();
}

IncomingCallPanel::~IncomingCallPanel() = default;

void IncomingCallPanel::reject()
{
    // While the controller lives, it decides whether another call follows or the popup closes.
    // Without it the base class ends the dialog, so the panel can still be closed.
    if (m_controller) {
        m_controller->advanceOrClose();
    } else {
        AppDialog::reject();
    }
}

void IncomingCallPanel::scheduleRender()
{
    if (m_renderQueued) {
        return;
    }
    // Changes to several properties in one go, say the call and the busy flag, share one rebuild.
    // The flag is cleared before render() runs, so a change made during rendering queues another
    // pass.
    m_renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_renderQueued = false;
        render();
    });
}

int IncomingCallPanel::availableHeight() const
{
    // A window 700 px high gives min(780, 676) = 676; one of 1000 px gives 780. Without a parent
    // the upper limit applies alone.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    return window ? std::min(kMaxHeight, window->height() - kWindowMargin) : kMaxHeight;
}

void IncomingCallPanel::render()
{
    if (!m_controller) {
        return;
    }
    IncomingCallController& controller = *m_controller;
    // Hiding takes the old body out of the layout at once, so it never shows beside the new one.
    // Its deletion waits for the event loop, in case one of its widgets is still handling an
    // event.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget;
    m_body->setObjectName(u"incomingCallContent"_s);
    m_body->setFixedWidth(kMaxWidth);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    content()->addWidget(m_body);

    const std::optional<IncomingCall> shown = controller.current.value();
    // With no current call the body is an empty strip 80 px high, and the ring and the form state
    // stay as they are.
    if (!shown) {
        column->addSpacing(80);
        return;
    }
    const IncomingCall& call = *shown;
    // This runs on each render, but showCall() ignores an id it already has, so a change of the
    // busy flag does not restart the ring.
    m_ring.showCall(call.id);
    // The typed text belongs to one call: the same id keeps it over a rebuild, another id starts
    // with an empty form. This has to come before NewCallerForm reads m_form.
    if (m_formCallId != call.id) {
        m_form = {};
        m_formCallId = call.id;
    }
    const bool busy = controller.busy.value();
    // The callbacks below can run long after this render, so each tests this guarded pointer
    // before using the controller.
    QPointer<IncomingCallController> owner(&controller);

    auto* header = new IncomingCallPopup(
        call, controller.recentCalls.value(), m_ring,
        [owner](const IncomingCall& other) {
            if (owner) {
                owner->switchTo(other);
            }
        },
        [owner] {
            if (owner) {
                owner->advanceOrClose();
            }
        });
    column->addWidget(header);

    QLineEdit* focusField = nullptr;
    const bool known = call.customer.has_value();
    // A known caller without open orders or recent sales gets no scrolling part; the height step
    // further down then finds no scroll area and is skipped.
    if (!known || !call.openOrders.isEmpty() || !call.recentSales.isEmpty()) {
        auto* inner = new QWidget;
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(18, 14, 18, 14);
        list->setSpacing(8);
        if (!known) {
            auto* form = new NewCallerForm(
                m_form, busy, [owner](const QString& name, const QString& address, const QString& notes) {
                    if (owner) {
                        // The coroutine lambda captures nothing and takes its values as
                        // parameters, which are copied into the coroutine frame. Captures would
                        // live in the temporary lambda and be gone after the first suspension.
                        runDetached(u"IncomingCallController.saveCaller"_s,
                            [](QPointer<IncomingCallController> c, QString n, QString a,
                                QString o) -> QCoro::Task<> {
                                if (c) {
                                    co_await c->saveCaller(n, a, o);
                                }
                            }(owner, name, address, notes));
                    }
                });
            focusField = form->nameField();
            list->addWidget(form);
        }
        if (!call.openOrders.isEmpty()) {
            list->addSpacing(4);
            list->addWidget(new CallSectionTitle(trKey(u"orders.call.openOrders"_s)));
            for (const Order& order : call.openOrders) {
                list->addWidget(new CallOpenOrderTile(
                    order,
                    [owner, order] {
                        if (owner) {
                            runDetached(u"IncomingCallController.continueOrder"_s,
                                owner->closeAndOpenInPos(owner->continueOrder(order)));
                        }
                    },
                    !busy));
            }
        }
        if (!call.recentSales.isEmpty()) {
            list->addSpacing(4);
            list->addWidget(new CallSectionTitle(trKey(u"orders.call.recentOrders"_s)));
            for (const Sale& sale : call.recentSales) {
                list->addWidget(new CallRecentSaleLine(sale));
            }
        }
        list->addStretch(1);
        auto* scroll = new ScrollPanel(inner);
        scroll->setObjectName(u"incomingCallBody"_s);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        column->addWidget(scroll);
        // Kept as a plain QObject in a dynamic property, so the scroll area can be found from the
        // body. When it was never set, the cast below yields null.
        m_body->setProperty("scrollArea", QVariant::fromValue(static_cast<QObject*>(scroll)));
    }

    auto* bar = new QWidget;
    bar->setObjectName(u"incomingCallActions"_s);
    auto* actions = new QHBoxLayout(bar);
    actions->setContentsMargins(12, 8, 12, 12);
    actions->setSpacing(4);
    // The translation key doubles as the button's object name, so changing a key also changes the
    // name the button is found by.
    const auto add = [&](IconGlyph glyph, const QString& key, std::function<void()> act, bool emphasised,
                         bool danger, bool enabled) {
        auto* button = new CallActionButton(glyph, trKey(key), std::move(act), emphasised, danger);
        button->setObjectName(key);
        button->setEnabled(enabled);
        actions->addWidget(button, 1);
    };
    add(
        IconGlyph::close, u"orders.call.dismiss"_s,
        [owner] {
            if (owner) {
                owner->advanceOrClose();
            }
        },
        false, true, true);
    if (known) {
        // Copied for the callback, because the call shown here is a local copy that ends with
        // render().
        const Customer customer = *call.customer;
        QPointer<IncomingCallPanel> self(this);
        add(
            IconGlyph::history, u"orders.call.viewHistory"_s,
            [self, customer] {
                if (self) {
                    runDetached(u"IncomingCallPanel.viewHistory"_s, showCustomerHistory(customer, self));
                }
            },
            false, false, true);
    }
    // Makes one callback per order type. startOrder() is called only on the click, and its result
    // goes to closeAndOpenInPos().
    const auto start = [owner](const QString& type) {
        return [owner, type] {
            if (owner) {
                runDetached(u"IncomingCallController.startOrder"_s,
                    owner->closeAndOpenInPos(owner->startOrder(type)));
            }
        };
    };
    add(IconGlyph::shoppingBag, u"orders.call.newTakeaway"_s, start(u"takeaway"_s), false, false, !busy);
    add(IconGlyph::truck, u"orders.call.newDelivery"_s, start(u"delivery"_s), true, false, !busy);
    column->addWidget(bar);

    // The body takes what the window leaves below the header and the actions, and scrolls past it.
    if (auto* scroll = qobject_cast<ScrollPanel*>(m_body->property("scrollArea").value<QObject*>())) {
        // Wrapped text gets taller as it gets narrower, so such widgets are measured at the
        // panel's fixed width of 460 px.
        const auto heightAt = [](QWidget* widget) {
            return widget->hasHeightForWidth() ? widget->heightForWidth(kMaxWidth)
                                               : widget->sizeHint().height();
        };
        const int rest = availableHeight() - heightAt(header) - heightAt(bar);
        const int wanted = heightAt(scroll->widget());
        // With 780 px available, a header of 300 and a bar of 110, 370 remain: a content of 500 px
        // is cut to 370 and scrolls, one of 200 keeps its 200. If only 40 remained, the minimum of
        // 60 would win, even though the popup then passes the available height.
        scroll->setFixedHeight(std::max(kMinBodyHeight, std::min(wanted, rest)));
    }
    if (focusField) {
        // Focus waits for the event loop, when the new body is in place. The field is also the
        // timer's context, so nothing runs if it is deleted first.
        QTimer::singleShot(0, focusField, [focusField] { focusField->setFocus(); });
    }
}

QtIncomingCallPopupHost::QtIncomingCallPopupHost(QWidget* window)
    : m_window(window)
{
}

QCoro::Task<> QtIncomingCallPopupHost::showPopup(IncomingCallController& controller)
{
    // The window is held by a guarded pointer and reads as null once destroyed. The exception
    // reaches whoever awaits the task.
    if (!m_window) {
        throw std::runtime_error("no window to show the call over");
    }
    auto* panel = new IncomingCallPanel(controller, m_window);
    // Set before the wait, so the other methods reach the panel while this coroutine is suspended.
    // The pointer turns null by itself when the panel is deleted.
    m_panel = panel;
    co_await runDialog(QPointer<QDialog>(panel));
}

bool QtIncomingCallPopupHost::isPopupOpen() const
{
    return m_panel && m_panel->isVisible();
}

void QtIncomingCallPopupHost::raisePopup()
{
    if (m_panel) {
        m_panel->raise();
        m_panel->activateWindow();
    }
}

void QtIncomingCallPopupHost::closePopup()
{
    if (m_panel) {
        m_panel->closeFromController();
    }
}

} // namespace zavod
