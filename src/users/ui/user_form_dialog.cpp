/*
 * Puts one form to two uses, chosen by whether a `User` was passed in. The constructor builds the
 * fields and hooks `save()` to the button row. `validate()` collects the messages for the same
 * field keys, and `save()` hands the typed texts to the controller. The password, meter,
 * confirmation and PIN widgets exist only for a new account, so code that touches them must first
 * test `m_user`.
 */
#include "users/ui/user_form_dialog.h"

#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "users/ui/credential_fields.h"
#include "users/ui/password_strength_meter.h"
#include "users/ui/role_selector.h"
#include "users/user_form_validators.h"
#include "users/user_rules.h"
#include "users/users_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kFormWidth = 480;
constexpr int kFieldGap = 12;

// A reference to the shared key rather than a copy: the repository puts the same key in its
// user-name errors, and binding a reference does not depend on the order in which globals are
// initialised.
const QString& kUsername = kUsernameField;
const QString kFullName = u"fullName"_s;
const QString kPhone = u"phone"_s;
const QString kEmail = u"email"_s;
const QString kPassword = u"password"_s;
const QString kConfirm = u"confirm"_s;
const QString kPin = u"pin"_s;
} // namespace

// The title is chosen from the `user` parameter because the base class is initialised first,
// before `user` is moved into `m_user`. The body must read `m_user` from then on.
UserFormDialog::UserFormDialog(UsersController* controller, std::optional<User> user, QWidget* parent)
    : FormDialog(trKey(user ? u"users.editUserTitle"_s : u"users.newUserTitle"_s), parent)
    , m_controller(controller)
    , m_user(std::move(user))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    m_username = registerField(kUsername, new LabeledField(trKey(u"users.usernameLabel"_s)));
    m_username->setHint(trKey(u"users.usernameHint"_s));
    m_username->setHelper(trKey(u"users.usernameHelper"_s));
    m_username->setDirectionFollowsText(true);
    m_fullName = registerField(kFullName, new LabeledField(trKey(u"users.fullNameLabel"_s)));
    m_fullName->setDirectionFollowsText(true);
    // A new account starts as cashier. The lock below can apply only while editing, since it needs
    // an existing owner record.
    m_role = new RoleSelector(m_user ? m_user->role : UserRole::cashier);
    m_role->setLocked(m_user && m_user->role == UserRole::owner);
    m_phone = registerField(kPhone, new LabeledField(trKey(u"users.phoneLabel"_s)));
    m_email = registerField(kEmail, new LabeledField(trKey(u"users.emailLabel"_s)));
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

    // When editing, this block is skipped and the four pointers keep the null given in the class.
    if (!m_user) {
        const NewPasswordFields fields = addNewPasswordFields(
            column, trKey(u"users.passwordLabel"_s), trKey(u"users.confirmPasswordLabel"_s));
        m_password = registerField(kPassword, fields.password);
        m_meter = fields.meter;
        m_confirm = registerField(kConfirm, fields.confirm);
        m_pin = registerField(kPin,
            addPinField(column, trKey(u"users.pinOptionalLabel"_s), trKey(u"users.pinOptionalHelper"_s)));
    }
    // A message under a field must not make the dialog grow and jump to a new centre.
    reserveMessageSpace(1);
    addButtonRow(trKey(m_user ? u"users.save"_s : u"users.create"_s), trKey(u"users.cancel"_s));
    setSave(controller, [this] { return save(); });

    // The name checks itself while it is typed, once the user has started on it.
    connect(m_username, &LabeledField::textEdited, this, [this] {
        showFieldErrors({{kUsername, validateUsernameInput(m_username->text())}});
    });
}

UserFormDialog* UserFormDialog::open(UsersController* controller, std::optional<User> user, QWidget* parent)
{
    auto* dialog = new UserFormDialog(controller, std::move(user), parent);
    present(dialog);
    return dialog;
}

// Each key is paired with the result of its check, where nothing means the text is acceptable.
// With a new form left blank, user name, full name and password get messages, while phone, e-mail
// and PIN pass as optional and the confirmation passes because "" equals "".
FieldErrors UserFormDialog::validate()
{
    FieldErrors errors{
        {kUsername, validateUsernameInput(m_username->text())},
        {kFullName, validateFullName(m_fullName->text())},
        {kPhone, validateOptionalPhone(m_phone->text())},
        {kEmail, validateOptionalEmail(m_email->text())},
    };
    if (!m_user) {
        errors.set(kPassword, validateNewPassword(m_password->text()));
        errors.set(kConfirm, validatePasswordConfirmation(m_confirm->text(), m_password->text()));
        errors.set(kPin, validatePin(m_pin->text()));
    }
    return errors;
}

// Not a coroutine itself: it returns the controller's task. An edit passes the original record
// along with the typed texts, so the controller has the id and the untouched fields.
QCoro::Task<bool> UserFormDialog::save()
{
    if (m_user) {
        return m_controller->updateUser(*m_user, m_username->text(), m_fullName->text(), m_phone->text(),
            m_email->text(), m_role->role());
    }
    return m_controller->createUser(m_username->text(), m_fullName->text(), m_phone->text(), m_email->text(),
        m_role->role(), m_password->text(), m_pin->text().trimmed());
}

} // namespace zavod
