/*
 * Offers two buttons, one for the password and one for the PIN, and opens the matching credential
 * dialog for the user's own account. offer() starts a detached task and returns at once; the task
 * shows the sheet, waits for it to close, reads the choice and only then opens the next dialog.
 */
#include "users/ui/credential_choice_sheet.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "users/users_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 320;

QCoro::Task<> offerChoice(QPointer<UsersController> controller, QPointer<QWidget> parent)
{
    QPointer<QDialog> sheet = new CredentialChoiceSheet(parent);
    const int result = co_await awaitDialog(sheet);
    std::optional<CredentialMode> choice;
    // The choice has to be copied out before the sheet is released. If the sheet was destroyed
    // during the wait, the cast yields null and the choice stays empty.
    if (auto* chooser = qobject_cast<CredentialChoiceSheet*>(sheet.data())) {
        choice = chooser->choice();
        chooser->deleteLater();
    }
    // The parent and the controller are checked after the wait, because either may have been
    // destroyed during it.
    if (result != QDialog::Accepted || !choice || !parent || !controller) {
        co_return;
    }
    CredentialDialog::openForSelf(controller, *choice, parent);
}

} // namespace

CredentialChoiceSheet::CredentialChoiceSheet(QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(trKey(u"users.myCredentials"_s));
    auto* title = new QLabel(trKey(u"users.myCredentials"_s));
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(title);
    content()->addSpacing(12);

    const auto entry = [this](const QString& label, IconGlyph glyph, CredentialMode mode) {
        auto* button = new AppButton(label, AppButtonVariant::text);
        button->setGlyph(glyph);
        button->setExpand(true);
        button->setMinimumWidth(kWidth);
        button->setOnPressed([this, mode] {
            // Set before accept(), which ends the wait in offerChoice.
            m_choice = mode;
            accept();
        });
        content()->addWidget(button);
        return button;
    };
    m_password = entry(trKey(u"users.changeMyPassword"_s), IconGlyph::key, CredentialMode::password);
    m_pin = entry(trKey(u"users.changeMyPin"_s), IconGlyph::dialpad, CredentialMode::pin);
}

void CredentialChoiceSheet::offer(UsersController* controller, QWidget* parent)
{
    runDetached(u"CredentialChoiceSheet.offer"_s, offerChoice(controller, parent));
}

} // namespace zavod
