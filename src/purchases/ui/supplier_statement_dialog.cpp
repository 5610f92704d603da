/*
 * Shows a period button and a print button over a shared state object that holds the range and
 * whether work is going on. Presses start coroutines that change the state; the state's `changed`
 * callback then calls `render`, which redraws the buttons from it. The dialog can be closed while
 * a coroutine waits, so both coroutines take a QPointer to it first and test that before they
 * touch the dialog again.
 */
#include "purchases/ui/supplier_statement_dialog.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/theme.h"
#include "purchases/supplier_statement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

SupplierStatementDialog::SupplierStatementDialog(
    const SettingsRepository& settings, Supplier supplier, QWidget* parent)
    : AppDialog(parent)
    , m_settings(settings)
    , m_supplier(std::move(supplier))
    , m_state(std::make_shared<SupplierStatementDialogState>(Clock::current().now()))
{
    const AppTheme& theme = activeTheme();
    const QString title = trKey(u"suppliers.statementTitle"_s, {{u"name"_s, m_supplier.name}});
    setWindowTitle(title);
    auto* heading = new QLabel(title);
    heading->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    heading->setWordWrap(true);
    heading->setFixedWidth(kContentWidth);

    auto* label = new QLabel(trKey(u"suppliers.selectDateRange"_s));
    label->setFont(theme.font(13, QFont::DemiBold));
    // The text is empty because `render` writes the period into it, at the end of this constructor
    // and after each change.
    m_period = new AppButton(QString(), AppButtonVariant::secondary);
    m_period->setObjectName(u"statementPeriod"_s);
    m_period->setGlyph(IconGlyph::calendar);
    m_period->setExpand(true);
    m_period->setOnPressed(
        [this] { runDetached(u"SupplierStatementDialog.pickStatementRange"_s, pickStatementRange()); });
    auto* hint = new QLabel(trKey(u"suppliers.statementPrintHint"_s));
    hint->setFont(theme.font(12));
    hint->setWordWrap(true);
    setStyleRole(hint, u"muted"_s);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(label);
    column->addWidget(m_period);
    column->addSpacing(4);
    column->addWidget(hint);
    auto* body = new QWidget;
    body->setFixedWidth(kContentWidth);
    body->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);

    m_cancel = new AppButton(trKey(u"suppliers.cancel"_s), AppButtonVariant::text);
    m_cancel->setOnPressed([this] { reject(); });
    m_print = new AppButton(trKey(u"suppliers.printOrSavePdf"_s));
    m_print->setGlyph(IconGlyph::receipt);
    m_print->setOnPressed([this] { runDetached(u"SupplierStatementDialog.print"_s, print()); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_print);

    content()->addWidget(heading);
    content()->addSpacing(16);
    content()->addWidget(body);
    content()->addSpacing(24);
    content()->addLayout(buttons);

    // The state outlives the dialog while a statement is being made; it redraws only a dialog
    // that is still there.
    m_state->changed = [self = QPointer<SupplierStatementDialog>(this)] {
        if (self) {
            self->render();
        }
    };
    render();
}

// The dialog is deleted after it closes, so a caller that keeps the returned pointer longer needs
// a QPointer.
SupplierStatementDialog* SupplierStatementDialog::open(
    const SettingsRepository& settings, Supplier supplier, QWidget* parent)
{
    auto* dialog = new SupplierStatementDialog(settings, std::move(supplier), parent);
    runDialogDetached(u"SupplierStatementDialog.open"_s, dialog);
    return dialog;
}

// Does nothing while a statement is being made or when no dialog service is registered.
QCoro::Task<> SupplierStatementDialog::pickStatementRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (m_state->isBusy() || !dialogs) {
        co_return;
    }
    // Both are taken before the wait: afterwards `this` may be gone, and its members must not be
    // read until `self` has been tested. The shared pointer keeps the state alive by itself.
    QPointer<SupplierStatementDialog> self(this);
    const std::shared_ptr<SupplierStatementDialogState> state = m_state;
    const std::optional<DateRange> range
        = co_await dialogs->pickDateRange(state->rangeRequest(Clock::current().now().toLocalTime().date()));
    // Busy is tested a second time because printing may have begun while the picker was open, and
    // the period must not change under it.
    if (!self || state->isBusy()) {
        co_return;
    }
    // The optional is passed on even when it holds no range; what that means is left to the state.
    state->pickRange(range);
}

// The busy test keeps a second press from starting another statement beside the first.
QCoro::Task<> SupplierStatementDialog::print()
{
    if (m_state->isBusy()) {
        co_return;
    }
    QPointer<SupplierStatementDialog> self(this);
    co_await printSupplierStatement(m_state, m_settings, m_supplier, [self] {
        // A dialog that was cancelled in the meantime may be hidden but not yet deleted; the
        // visibility test keeps it from being accepted after its rejection.
        if (self && self->isVisible()) {
            self->accept();
        }
    });
}

// Draws from the state alone, so it may be called at any time. The cancel button is left as it is,
// also while busy.
void SupplierStatementDialog::render()
{
    const bool busy = m_state->isBusy();
    // The whole range is isolated as left to right, so that the start date stays before the end
    // date in an Arabic window.
    m_period->setText(ltrIsolate(formatDate(m_state->from()) + u"  \u2013  "_s + formatDate(m_state->to())));
    m_period->setEnabled(!busy);
    m_print->setLoading(busy);
}

} // namespace zavod
