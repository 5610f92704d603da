/*
 * Lets a person type a user name and password and start a sign-in, with the controller as the
 * single holder of the state. Edits and presses go to the controller, its properties notify the
 * form, and the render methods copy the values back into the widgets. The constructor needs a
 * non-null controller and builds the widgets before it subscribes, because the render methods use
 * them. Handlers for user input check the weak controller pointer, while the render methods expect
 * it to be alive.
 */
#include "users/ui/password_sign_in_form.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/field_error_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "users/login_controller.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLabelSize = 13;
constexpr int kFieldTextSize = 14;

QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(kLabelSize, QFont::Medium));
    return label;
}

// Creates a field with a leading glyph and no parent; the form owns it once its layout takes it
// in.
QLineEdit* textField(IconGlyph glyph)
{
    auto* field = new QLineEdit;
    field->setFont(activeTheme().font(kFieldTextSize));
    field->addAction(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    field->setMinimumHeight(42);
    return field;
}

} // namespace

PasswordSignInForm::PasswordSignInForm(LoginController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    m_username = textField(IconGlyph::person);
    m_username->setObjectName(u"loginUsername"_s);
    m_password = textField(IconGlyph::lock);
    m_password->setObjectName(u"loginPassword"_s);
    // The action starts without an icon or tooltip; renderVisibility() supplies both, and runs
    // once at the end of the constructor.
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_usernameError = new FieldErrorText(m_username);
    m_passwordError = new FieldErrorText(m_password);
    // Room kept for the messages, so that the card does not grow and move when one appears.
    m_usernameError->setReservedLines(1);
    m_passwordError->setReservedLines(1);
    m_signIn = new AppButton(trKey(u"auth.signIn"_s), AppButtonVariant::primary);
    m_signIn->setObjectName(u"passwordSignIn"_s);
    m_signIn->setGlyph(IconGlyph::signIn);
    // The arrow points into the door: toward the reading end.
    m_signIn->setGlyphMirroredInRtl(true);
    m_signIn->setExpand(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(trKey(u"auth.field.username"_s)));
    column->addWidget(m_username);
    column->addWidget(m_usernameError);
    column->addSpacing(8);
    column->addWidget(fieldLabel(trKey(u"auth.field.password"_s)));
    column->addWidget(m_password);
    column->addWidget(m_passwordError);
    column->addSpacing(14);
    column->addWidget(m_signIn);

    // Shared by the button and by Enter in the password field, so both start the same task. The
    // task is run detached because a signal handler cannot wait for it.
    const auto signIn = [this] {
        if (m_controller) {
            runDetached(u"LoginController.signInWithPassword"_s, m_controller->signInWithPassword());
        }
    };
    m_signIn->setOnPressed(signIn);
    // textEdited fires for typing but not for setText(), so text written by renderTexts() is not
    // sent back to the controller as if the user had entered it.
    connect(m_username, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->setUsername(text);
        }
    });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->setPassword(text);
        }
    });
    // Enter in the user name field has its own controller call and does not start the sign-in from
    // here.
    connect(m_username, &QLineEdit::returnPressed, this, [this] {
        if (m_controller) {
            m_controller->submitUsername();
        }
    });
    connect(m_password, &QLineEdit::returnPressed, this, signIn);
    connect(m_eye, &QAction::triggered, this, [this] {
        if (m_controller) {
            m_controller->togglePasswordVisibility();
        }
    });

    // The notifiers are kept in m_watches because destroying one ends its subscription. They do
    // not fire on registration, hence the direct render calls that follow. Errors need no call of
    // their own there, since renderTexts() ends with them.
    m_watches.push_back(controller->username.addNotifier([this] { renderTexts(); }));
    m_watches.push_back(controller->password.addNotifier([this] { renderTexts(); }));
    m_watches.push_back(controller->usernameChecked.addNotifier([this] { renderErrors(); }));
    m_watches.push_back(controller->passwordChecked.addNotifier([this] { renderErrors(); }));
    m_watches.push_back(controller->passwordObscured.addNotifier([this] { renderVisibility(); }));
    m_watches.push_back(controller->isSigningIn.addNotifier([this] { renderBusy(); }));
    renderTexts();
    renderVisibility();
    renderBusy();
}

// Typing "ab" sets the controller's value, which notifies and lands here; the field already holds
// "ab", so it is left alone. If the controller clears the value, the texts differ and the field is
// emptied.
void PasswordSignInForm::renderTexts()
{
    // Only text the program changed is written back, so the cursor stays where the user typed.
    if (m_username->text() != m_controller->username.value()) {
        m_username->setText(m_controller->username.value());
    }
    if (m_password->text() != m_controller->password.value()) {
        m_password->setText(m_controller->password.value());
    }
    // Errors are refreshed with the texts as well as when a checked flag changes, so a message
    // follows the input while it is being corrected.
    renderErrors();
}

void PasswordSignInForm::renderErrors()
{
    m_usernameError->setError(m_controller->usernameError());
    m_passwordError->setError(m_controller->passwordError());
}

void PasswordSignInForm::renderVisibility()
{
    const bool obscured = m_controller->passwordObscured.value();
    m_password->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The icon and tooltip name what a press will do, not the present state: a hidden password
    // gets the open eye and the "show" text.
    m_eye->setIcon(
        glyphIcon(obscured ? IconGlyph::eye : IconGlyph::eyeOff, activeTheme().scheme.onSurfaceVariant));
    m_eye->setToolTip(trKey(obscured ? u"auth.password.show"_s : u"auth.password.hide"_s));
}

void PasswordSignInForm::renderBusy()
{
    m_signIn->setLoading(m_controller->isSigningIn.value());
}

} // namespace zavod
