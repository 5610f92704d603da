/*
 * Builds a one-field form that takes a new password, checks it in validate() and, on save, hands
 * the text together with the stored waiter to the controller's resetPassword. The dialog holds its
 * own copy of the waiter, so a refresh of the list behind it does not change whose password is
 * set.
 */
#include "cafe/ui/waiter_password_dialog.h"

#include "cafe/waiter_form_state.h"
#include "cafe/waiters_controller.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

// The title reads waiter.fullName first: the base class is initialised before m_waiter, which then
// moves the waiter away.
WaiterPasswordDialog::WaiterPasswordDialog(WaitersController* controller, Waiter waiter, QWidget* parent)
    : FormDialog(trKey(u"waiters.resetPasswordTitle"_s, {{u"name"_s, waiter.fullName}}), parent)
    , m_controller(controller)
    , m_waiter(std::move(waiter))
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    auto* hint = new QLabel(trKey(u"waiters.resetPasswordHint"_s));
    hint->setWordWrap(true);
    hint->setFont(activeTheme().font(13));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    hint->setPalette(palette);
    column->addWidget(hint);
    m_password = registerField(kPassword, new LabeledField(trKey(u"waiters.newPassword"_s)));
    m_password->setSecret(true);
    column->addWidget(m_password);
    reserveMessageSpace(1);
    addButtonRow(trKey(u"waiters.resetPassword"_s), trKey(u"waiters.cancel"_s));
    // Runs only while the controller exists.
    setSave(controller, [this] { return m_controller->resetPassword(m_waiter, m_password->text()); });
}

FieldErrors WaiterPasswordDialog::validate()
{
    // The key is the one the field was registered under in the constructor, which ties the error
    // to that field.
    return FieldErrors{{kPassword, waiterPasswordError(m_password->text())}};
}

void WaiterPasswordDialog::open(WaitersController* controller, Waiter waiter, QWidget* parent)
{
    FormDialog::present(new WaiterPasswordDialog(controller, std::move(waiter), parent));
}

} // namespace zavod
