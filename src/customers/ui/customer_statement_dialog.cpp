/*
 * Asks for the two ends of a period and has the controller save or print a customer's statement
 * for it. The days and a busy flag live in one state object; the coroutines that pick a day or
 * start the statement change it and then call render(), which copies it to the widgets. While a
 * statement is being made the date fields are locked, new requests return at once and the dialog
 * refuses to be dismissed. Those coroutines watch the dialog through a QPointer, since it may be
 * destroyed during a wait.
 */
#include "customers/ui/customer_statement_dialog.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/theme.h"
#include "customers/customers_controller.h"
#include "customers/ui/statement_date_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The day the user picks for a field that now shows `current`; nothing when the picker was
// cancelled or no dialog service is there to ask.
QCoro::Task<std::optional<QDate>> askDay(QDateTime current)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return std::nullopt;
    }
    DateRequest request;
    request.first = CustomerStatementDialogState::firstDay();
    request.last = CustomerStatementDialogState::lastDay();
    // The instant becomes a local calendar day before it is clamped: 23:30 UTC on 3 May is 4 May
    // two hours further east. A day outside the allowed range opens the picker at the nearer end.
    request.initial = std::clamp(current.toLocalTime().date(), request.first, request.last);
    co_return co_await dialogs->pickDate(std::move(request));
}

} // namespace

CustomerStatementDialog::CustomerStatementDialog(
    CustomersController* controller, Customer customer, QWidget* parent)
    : AppDialog(parent)
    , m_controller(controller)
    , m_customer(std::move(customer))
    , m_state(Clock::current().now())
{
    const AppTheme& theme = activeTheme();
    const QString title = trKey(u"customers.generateStatement"_s);
    setWindowTitle(title);
    auto* heading = new QLabel(title);
    heading->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    // Reads m_customer, as the parameter has been moved from.
    auto* name = new QLabel(m_customer.name);
    name->setObjectName(u"statementCustomerName"_s);
    name->setFont(theme.font(theme.titleBar.titleSize, QFont::DemiBold));
    name->setWordWrap(true);
    name->setFixedWidth(kContentWidth);

    m_from = new StatementDateField(trKey(u"customers.from"_s));
    m_to = new StatementDateField(trKey(u"customers.to"_s));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    dates->addWidget(m_from, 1);
    dates->addWidget(m_to, 1);
    connect(m_from, &StatementDateField::pressed, this,
        [this] { runDetached(u"CustomerStatementDialog.pickFrom"_s, pickFrom()); });
    connect(m_to, &StatementDateField::pressed, this,
        [this] { runDetached(u"CustomerStatementDialog.pickTo"_s, pickTo()); });

    m_cancel = new AppButton(trKey(u"customers.cancel"_s), AppButtonVariant::text);
    m_cancel->setOnPressed([this] { reject(); });
    m_save = new AppButton(trKey(u"customers.savePdf"_s), AppButtonVariant::secondary);
    m_save->setGlyph(IconGlyph::copy);
    m_save->setOnPressed(
        [this] { runDetached(u"CustomerStatementDialog.save"_s, start(StatementAction::save)); });
    m_print = new AppButton(trKey(u"customers.print"_s));
    m_print->setGlyph(IconGlyph::receipt);
    m_print->setOnPressed(
        [this] { runDetached(u"CustomerStatementDialog.print"_s, start(StatementAction::print)); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addWidget(m_print);

    content()->addWidget(heading);
    content()->addSpacing(16);
    content()->addWidget(name);
    content()->addSpacing(16);
    content()->addLayout(dates);
    content()->addSpacing(24);
    content()->addLayout(buttons);
    render();
}

// The dialog runs detached: the caller gets it back at once and does not wait for it to close.
CustomerStatementDialog* CustomerStatementDialog::open(
    CustomersController* controller, Customer customer, QWidget* parent)
{
    auto* dialog = new CustomerStatementDialog(controller, std::move(customer), parent);
    runDialogDetached(u"CustomerStatementDialog.open"_s, dialog);
    return dialog;
}

void CustomerStatementDialog::reject()
{
    // Escape and the window's close button come through here as well, so disabling the cancel
    // button alone would not keep the dialog open. accept() is not held back, which lets start()
    // close it.
    if (m_state.isBusy()) {
        return;
    }
    AppDialog::reject();
}

QCoro::Task<> CustomerStatementDialog::pickFrom()
{
    if (m_state.isBusy()) {
        co_return;
    }
    // The dialog can be destroyed while the picker is open, and then no member may be touched.
    // Without a day the state stays as it was.
    QPointer<CustomerStatementDialog> self(this);
    const std::optional<QDate> day = co_await askDay(m_state.from());
    if (!self || !day) {
        co_return;
    }
    m_state.pickFrom(*day);
    render();
}

QCoro::Task<> CustomerStatementDialog::pickTo()
{
    if (m_state.isBusy()) {
        co_return;
    }
    // Guards the wait in the same way as pickFrom().
    QPointer<CustomerStatementDialog> self(this);
    const std::optional<QDate> day = co_await askDay(m_state.to());
    if (!self || !day) {
        co_return;
    }
    m_state.pickTo(*day);
    render();
}

QCoro::Task<> CustomerStatementDialog::start(StatementAction action)
{
    QPointer<CustomersController> controller = m_controller;
    if (m_state.isBusy() || !controller) {
        co_return;
    }
    QPointer<CustomerStatementDialog> self(this);
    // Set and drawn before the wait, so that a second press finds the flag and returns above.
    m_state.setBusy(true);
    render();
    co_await controller->generateStatement(m_customer, action, m_state.from(), m_state.to());
    // Without the dialog there is nothing left to unlock or close.
    if (!self) {
        co_return;
    }
    m_state.setBusy(false);
    render();
    accept();
}

// The fields and buttons take their dates and their locked or loading look only from here, so a
// change of m_state needs this call to be seen.
void CustomerStatementDialog::render()
{
    const bool busy = m_state.isBusy();
    m_from->setDate(m_state.from());
    m_to->setDate(m_state.to());
    m_from->setEnabled(!busy);
    m_to->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_save->setLoading(busy);
    m_print->setLoading(busy);
}

} // namespace zavod
