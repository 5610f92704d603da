#include "users/ui/user_form_dialog.h"

#include "core/translations.h"
#include "users/ui/labeled_field.h"
#include "users/ui/password_strength_meter.h"
#include "users/ui/role_selector.h"
#include "users/user_form_validators.h"
#include "users/users_controller.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kFormWidth = 480;
constexpr int kFieldGap = 12;
} // namespace

UserFormDialog::UserFormDialog(UsersController* controller, std::optional<User> user, QWidget* parent)
    : AccountDialog(controller, trKey(user ? u"users.editUserTitle"_s : u"users.newUserTitle"_s), parent)
    , m_user(std::move(user))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    m_username = new LabeledField(trKey(u"users.usernameLabel"_s));
    m_username->setHint(trKey(u"users.usernameHint"_s));
    m_username->setHelper(trKey(u"users.usernameHelper"_s));
    m_username->setDirectionFollowsText(true);
    m_fullName = new LabeledField(trKey(u"users.fullNameLabel"_s));
    m_fullName->setDirectionFollowsText(true);
    m_role = new RoleSelector(m_user ? m_user->role : UserRole::cashier);
    m_role->setLocked(m_user && m_user->role == UserRole::owner);
    m_phone = new LabeledField(trKey(u"users.phoneLabel"_s));
    m_email = new LabeledField(trKey(u"users.emailLabel"_s));
    if (m_user) {
        m_username->setText(m_user->username);
        m_fullName->setText(m_user->fullName);
        m_phone->setText(m_user->phone.value_or(QString()));
        m_email->setText(m_user->email.value_or(QString()));
    }

    column->addWidget(m_username);
    column->addWidget(m_fullName);
    column->addWidget(m_role);
    auto* contact = new QHBoxLayout;
    contact->setSpacing(12);
    contact->addWidget(m_phone, 1, Qt::AlignTop);
    contact->addWidget(m_email, 1, Qt::AlignTop);
    column->addLayout(contact);

    if (!m_user) {
        const NewPasswordFields fields = addNewPasswordFields(
            column, trKey(u"users.passwordLabel"_s), trKey(u"users.confirmPasswordLabel"_s));
        m_password = fields.password;
        m_meter = fields.meter;
        m_confirm = fields.confirm;
        m_pin = addPinField(column, trKey(u"users.pinOptionalLabel"_s), trKey(u"users.pinOptionalHelper"_s));
    }
    addButtonRow(trKey(m_user ? u"users.save"_s : u"users.create"_s));

    // The name checks itself while it is typed, once the user has started on it.
    connect(m_username, &LabeledField::textEdited, this, [this] {
        m_username->setError(validateUsernameInput(m_username->text()));
        fitToWindow();
    });
}

UserFormDialog* UserFormDialog::open(UsersController* controller, std::optional<User> user, QWidget* parent)
{
    auto* dialog = new UserFormDialog(controller, std::move(user), parent);
    present(dialog);
    return dialog;
}

bool UserFormDialog::validate()
{
    const bool common = applyFieldErrors({
        {m_username, validateUsernameInput(m_username->text())},
        {m_fullName, validateFullName(m_fullName->text())},
        {m_phone, validateOptionalPhone(m_phone->text())},
        {m_email, validateOptionalEmail(m_email->text())},
    });
    if (m_user) {
        return common;
    }
    const bool credentials = applyFieldErrors({
        {m_password, validateNewPassword(m_password->text())},
        {m_confirm, validatePasswordConfirmation(m_confirm->text(), m_password->text())},
        {m_pin, validatePin(m_pin->text())},
    });
    return common && credentials;
}

QCoro::Task<bool> UserFormDialog::save()
{
    if (m_user) {
        co_return co_await controller()->updateUser(*m_user, m_username->text(), m_fullName->text(),
            m_phone->text(), m_email->text(), m_role->role());
    }
    co_return co_await controller()->createUser(m_username->text(), m_fullName->text(), m_phone->text(),
        m_email->text(), m_role->role(), m_password->text(), m_pin->text().trimmed());
}

QWidget* UserFormDialog::firstField() const
{
    return m_username->lineEdit();
}

} // namespace zavod
