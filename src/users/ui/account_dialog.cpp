/*
 * Provides the common frame of the account dialogs: a title, a scrolling form sized to the window,
 * a button row, and a save cycle that keeps the dialog open until the write has ended. A dialog is
 * assembled with addForm and addButtonRow, then handed to present, which runs it and disposes of
 * it. Pressing the primary button validates, refits the form and starts the save; the dialog
 * closes only if the save reports success. The free functions at the end build and check fields
 * these forms share.
 */
#include "users/ui/account_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "users/ui/labeled_field.h"
#include "users/ui/password_strength_meter.h"
#include "users/users_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Room kept free above and below the dialog inside its window.
constexpr int kWindowMargin = 16;
// Takes precedence over the window margin, so in a very low window the form keeps a usable height
// and the dialog may exceed the free room.
constexpr int kMinimumFormHeight = 160;

// Holds a QPointer because the dialog can be destroyed while it is awaited, for example along with
// its parent; deletion is requested only if it still exists.
QCoro::Task<> runModal(QPointer<QDialog> dialog)
{
    co_await awaitDialog(dialog);
    if (dialog) {
        dialog->deleteLater();
    }
}

} // namespace

AccountDialog::AccountDialog(UsersController* controller, const QString& title, QWidget* parent)
    : AppDialog(parent)
    , m_controller(controller)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(title);
    m_title = new QLabel(title);
    m_title->setObjectName(u"dialogTitle"_s);
    m_title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(m_title);
    content()->addSpacing(20);
}

QString AccountDialog::title() const
{
    return m_title->text();
}

// Returns the form's column for the caller to fill. It also records the form and scroll panel,
// without which fitToWindow does nothing.
QVBoxLayout* AccountDialog::addForm(int width, int spacing)
{
    auto* form = new QWidget;
    form->setFixedWidth(width);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_form = form;
    m_form->setObjectName(u"accountForm"_s);
    m_scroll = new ScrollPanel(form);
    m_scroll->setObjectName(u"accountFormScroll"_s);
    // The form sits on the dialog's own surface, not on the page colour of a scrolling body.
    m_scroll->setStyleSheet(
        u"#accountFormScroll, #accountFormScroll > QWidget, #accountForm { background: transparent; }"_s);
    content()->addWidget(m_scroll);
    return column;
}

// Shows the form at its natural height if the window has room, otherwise shortens it and lets it
// scroll. With a window 600 high, 200 taken by the rest of the dialog and a form of 500, 600 - 32
// - 200 = 368 is shown; a window of 300 would leave 68, so the minimum of 160 applies.
void AccountDialog::fitToWindow()
{
    if (!m_scroll) {
        return;
    }
    const int width = m_form->minimumWidth();
    const int natural
        = m_form->hasHeightForWidth() ? m_form->heightForWidth(width) : m_form->sizeHint().height();
    // The full height is set first so that subtracting it from the dialog's size hint below leaves
    // just the parts around the form. A height left over from an earlier fit would falsify that
    // difference.
    m_scroll->setFixedSize(width, natural);
    int shown = natural;
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        const int rest = sizeHint().height() - natural;
        shown = qMin(natural, qMax(kMinimumFormHeight, window->height() - 2 * kWindowMargin - rest));
    }
    // Widens the panel only when it scrolls, so the bar does not cover the fixed-width form.
    const int bar = shown < natural ? m_scroll->verticalScrollBar()->sizeHint().width() + 6 : 0;
    m_scroll->setFixedSize(width + bar, shown);
    // A dialog already on screen must be resized and centred again; before the first show, setting
    // the panel's size is enough.
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

void AccountDialog::addButtonRow(const QString& primaryLabel)
{
    const Buttons buttons = addButtons(trKey(u"users.cancel"_s), primaryLabel, AppButtonVariant::primary, 24);
    m_cancel = buttons.cancel;
    m_primary = buttons.confirm;
    m_primary->setOnPressed([this] { submit(); });
}

void AccountDialog::submit()
{
    if (m_saving) {
        return;
    }
    // The refit comes before the early return because error messages can change the form's height,
    // whether they have just appeared or gone.
    const bool valid = validate();
    fitToWindow();
    if (!valid) {
        return;
    }
    // Set before the coroutine starts, so another press during the write stops at the check above.
    setSaving(true);
    runDetached(u"AccountDialog.save"_s, saveAndClose());
}

QCoro::Task<> AccountDialog::saveAndClose()
{
    QPointer<AccountDialog> self(this);
    const bool saved = m_controller ? co_await save() : false;
    // The dialog may have been destroyed during the write, so no member is touched before this
    // check. After a failed save it stays open with the input intact.
    if (!stillAlive(self)) {
        co_return;
    }
    setSaving(false);
    if (saved) {
        accept();
    }
}

// Needs addButtonRow to have run, since both buttons are dereferenced. Cancel gets an empty
// handler during the write, matching the refusal in reject().
void AccountDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_primary->setLoading(saving);
    m_cancel->setOnPressed(saving ? std::function<void()>() : [this] { reject(); });
}

void AccountDialog::reject()
{
    // Leaving while the write runs would hide whether it happened.
    if (!m_saving) {
        AppDialog::reject();
    }
}

void AccountDialog::showEvent(QShowEvent* event)
{
    fitToWindow();
    AppDialog::showEvent(event);
    // Focus waits for the next turn of the event loop, after the show event has been handled.
    // Passing `this` as context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* field = firstField()) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The dialog is deleted after it closes, so callers must not keep the raw pointer beyond that.
void AccountDialog::present(AccountDialog* dialog)
{
    runDetached(u"AccountDialog.present"_s, runModal(dialog));
}

NewPasswordFields addNewPasswordFields(
    QVBoxLayout* column, const QString& passwordLabel, const QString& confirmLabel)
{
    NewPasswordFields fields{
        new LabeledField(passwordLabel), new PasswordStrengthMeter, new LabeledField(confirmLabel)};
    fields.password->setSecret(true);
    fields.confirm->setSecret(true);
    auto* passwordBlock = new QVBoxLayout;
    passwordBlock->setSpacing(6);
    passwordBlock->addWidget(fields.password);
    passwordBlock->addWidget(fields.meter);
    column->addLayout(passwordBlock);
    column->addWidget(fields.confirm);
    // The meter follows every change of the text, including changes made by code.
    QObject::connect(fields.password->lineEdit(), &QLineEdit::textChanged, fields.meter,
        &PasswordStrengthMeter::setPassword);
    return fields;
}

LabeledField* addPinField(QVBoxLayout* column, const QString& label, const QString& helper)
{
    auto* pin = new LabeledField(label);
    pin->setHelper(helper);
    pin->setNumeric(true);
    column->addWidget(pin);
    return pin;
}

bool applyFieldErrors(std::initializer_list<std::pair<LabeledField*, std::optional<QString>>> checks)
{
    bool valid = true;
    // Visits all the fields without stopping at the first failure, so each one receives its own
    // result, including nullopt where its rule now holds.
    for (const auto& [field, error] : checks) {
        field->setError(error);
        valid = valid && !error;
    }
    return valid;
}

} // namespace zavod
