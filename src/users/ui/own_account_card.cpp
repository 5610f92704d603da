/*
 * Builds a card that shows who is signed in and offers two buttons, each opening a dialog in which
 * that person changes one of their own credentials. The constructor lays out the widgets, then
 * subscribes to the controller's current user and draws once. From there a change of user runs
 * render(), which rewrites the name and the handle line. The controller is held weakly, so the
 * button handlers and render() test it before use.
 */
#include "users/ui/own_account_card.h"

#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "users/ui/credential_dialog.h"
#include "users/users_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

OwnAccountCard::OwnAccountCard(UsersController& controller, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    setStyleRole(this, u"card"_s);
    setMaximumWidth(kMaximumWidth);
    // The vertical Maximum policy keeps the card at the height of its content, so spare room in a
    // parent layout goes elsewhere instead of stretching it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto* icon = new GlyphView(IconGlyph::person, 40, [](const AppTheme& t) { return t.scheme.primary; });
    m_name = new QLabel;
    m_name->setFont(theme.font(18, QFont::DemiBold));
    m_handle = new QLabel;
    m_handle->setFont(theme.font(13));
    setStyleRole(m_handle, u"muted"_s);
    // A Latin name in an Arabic screen reads left to right but stays on the start side.
    const Qt::Alignment start = resolveTextAlign(TextAlign::start, layoutDirection()) | Qt::AlignVCenter;
    m_name->setAlignment(start);
    m_handle->setAlignment(start);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_name);
    names->addWidget(m_handle);
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(icon, 0, Qt::AlignVCenter);
    head->addLayout(names, 1);

    m_controller = &controller;
    m_changePassword = new AppButton(trKey(u"users.changeMyPassword"_s), AppButtonVariant::secondary);
    m_changePassword->setGlyph(IconGlyph::key);
    m_changePassword->setExpand(true);
    m_changePassword->setOnPressed([this] {
        if (m_controller) {
            CredentialDialog::openForSelf(m_controller, CredentialMode::password, this);
        }
    });
    m_changePin = new AppButton(trKey(u"users.changeMyPin"_s), AppButtonVariant::secondary);
    m_changePin->setGlyph(IconGlyph::dialpad);
    m_changePin->setExpand(true);
    m_changePin->setOnPressed([this] {
        if (m_controller) {
            CredentialDialog::openForSelf(m_controller, CredentialMode::pin, this);
        }
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addLayout(head);
    column->addSpacing(10);
    column->addWidget(m_changePassword);
    column->addWidget(m_changePin);

    // The notifier runs on later changes only, so render() is called by hand for the first
    // picture. Keeping the notifier in m_watch keeps the subscription alive; it ends when the card
    // is destroyed.
    m_watch = controller.currentUser.addNotifier([this] { render(); });
    render();
}

QString OwnAccountCard::nameText() const
{
    return m_name->text();
}

QString OwnAccountCard::handleText() const
{
    // isVisibleTo(this) asks whether the label was hidden within the card, so the text is returned
    // even while the card itself is not on screen. With nobody signed in the label is hidden and
    // the result is empty.
    return m_handle->isVisibleTo(this) ? m_handle->text() : QString();
}

void OwnAccountCard::render()
{
    const std::optional<User> me = m_controller ? m_controller->currentUser.value() : std::nullopt;
    // Both a missing user and a user with an empty full name fall back to the generic title, but
    // the handle line is hidden only when there is no user.
    m_name->setText(me && !me->fullName.isEmpty() ? me->fullName : trKey(u"users.yourAccount"_s));
    m_handle->setVisible(me.has_value());
    if (me) {
        // The role goes in first: the handle itself starts with "@" and could read as a parameter.
        // The handle stays left to right in an Arabic line.
        const QString handle = ltrIsolate(u"@"_s + me->username);
        m_handle->setText(
            trKey(u"users.handleAt"_s, {{u"role"_s, userRoleLabel(me->role)}, {u"handle"_s, handle}}));
    }
}

} // namespace zavod
