/*
 * Asks for the opening cash and starts the shift with it. The form base receives the field, the
 * buttons and a save callback; `validate` supplies the field's error and `save` parses the text
 * and passes the amount to the controller. The boolean from `save` is what tells the form whether
 * the shift was opened. `askOpenShift` shows the dialog and turns its result into true or false.
 */
#include "pos/ui/open_shift_dialog.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "pos/opening_cash_validator.h"
#include "pos/pos_controller.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kCash = u"cash"_s;

} // namespace

OpenShiftDialog::OpenShiftDialog(PosController& controller, QWidget* parent)
    : FormDialog(trKey(u"pos.openShift"_s), parent)
    , m_controller(&controller)
{
    QVBoxLayout* column = addForm(kContentWidth, 16);
    auto* body = new QLabel(trKey(u"pos.openShiftBody"_s));
    body->setWordWrap(true);
    body->setFont(activeTheme().font(13, QFont::Normal));
    setStyleRole(body, u"muted"_s);
    column->addWidget(body);

    // Registered under the same key that `validate` uses, which ties the returned error to this
    // field.
    m_cash = registerField(kCash, new LabeledField(trKey(u"pos.openingCash"_s)));
    QLineEdit* edit = m_cash->lineEdit();
    edit->addAction(
        glyphIcon(IconGlyph::wallet, activeTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* filter = new CharacterFilter(u"[0-9.]"_s, edit);
    // The field starts at 0, so an empty drawer can be confirmed without typing.
    filter->setText(u"0"_s);
    column->addWidget(m_cash);
    reserveMessageSpace(1);

    addButtonRow(trKey(u"pos.openShift"_s), trKey(u"pos.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::clock);
    setSave(&controller, [this] { return save(); });
}

FieldErrors OpenShiftDialog::validate()
{
    // The validator returns a translation key or nothing; nothing becomes an empty error, which
    // marks the field as valid.
    const std::optional<QString> key = openingCashValidator(m_cash->text());
    return FieldErrors{{kCash, key ? std::optional(trKey(*key)) : std::nullopt}};
}

QCoro::Task<bool> OpenShiftDialog::save()
{
    const QString title = trKey(u"pos.notify.openShiftTitle"_s);
    qint64 amount = 0;
    try {
        // The filter limits characters, not their arrangement: "1.2.3" can still be typed. Text
        // that the parser refuses becomes a notification and a false result.
        amount = parseMoney(m_cash->text().trimmed());
    } catch (const AppException& refused) {
        notifyError(title, refused.message());
        co_return false;
    }
    // The controller is not owned here and may have been destroyed while the dialog stood open.
    if (!m_controller) {
        co_return false;
    }
    // The controller reports its own refusals.
    co_return co_await m_controller->openShiftWithCash(amount);
}

QCoro::Task<bool> askOpenShift(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<OpenShiftDialog> dialog = new OpenShiftDialog(controller, parent);
    // Any result other than Accepted, such as a cancel, counts as no shift opened.
    co_return co_await runDialog(QPointer<QDialog>(dialog.get())) == QDialog::Accepted;
}

} // namespace zavod
