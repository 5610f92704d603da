/*
 * Reads once whether the signed-in user may manage accounts and builds the page for that answer: a
 * `UsersView` with a button for new accounts, or an `OwnAccountCard`. Both go into a `MainLayout`
 * with the action buttons. The button handlers reach the controller through a `QPointer`, so a
 * press after the controller is destroyed does nothing.
 */
#include "users/ui/users_page.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "users/ui/credential_choice_sheet.h"
#include "users/ui/own_account_card.h"
#include "users/ui/user_form_dialog.h"
#include "users/ui/users_view.h"
#include "users/users_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

UsersPage::UsersPage(UsersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // Later changes of this property do not rebuild the page; the pointers of the branch not taken
    // stay null.
    const bool canManage = controller.canManageUsers.value();

    QList<QWidget*> actions;
    m_myCredentials = new AppButton(trKey(u"users.myCredentials"_s), AppButtonVariant::secondary);
    m_myCredentials->setGlyph(IconGlyph::key);
    m_myCredentials->setToolTip(trKey(u"users.myCredentialsTooltip"_s));
    m_myCredentials->setOnPressed([this] {
        if (m_controller) {
            CredentialChoiceSheet::offer(m_controller, this);
        }
    });
    actions << m_myCredentials;

    QWidget* body = nullptr;
    if (canManage) {
        m_newUser = new AppButton(trKey(u"users.newUser"_s));
        m_newUser->setGlyph(IconGlyph::add);
        m_newUser->setToolTip(trKey(u"users.createTooltip"_s));
        m_newUser->setOnPressed([this] {
            if (m_controller) {
                // No user means the form opens for a new account.
                UserFormDialog::open(m_controller, std::nullopt, this);
            }
        });
        actions << m_newUser;
        m_view = new UsersView(controller);
        body = m_view;
    } else {
        body = new QWidget;
        setStyleRole(body, u"page"_s);
        body->setAttribute(Qt::WA_StyledBackground);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(24, 24, 24, 24);
        m_card = new OwnAccountCard(controller);
        // The card takes its full width where there is room for it, and shrinks where there is not.
        auto* row = new QHBoxLayout;
        // The equal stretch factors divide the spare width between the card and the empty space
        // beside it, within the card's own size limits.
        row->addWidget(m_card, 1);
        row->addStretch(1);
        column->addLayout(row);
        // Takes the spare height, so the card stays at the top.
        column->addStretch(1);
    }

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // Body and buttons are created without a parent and handed over here; adding the layout to
    // `frame` makes this page its parent.
    frame->addWidget(new MainLayout(trKey(u"users.title"_s), body, actions));
}

} // namespace zavod
