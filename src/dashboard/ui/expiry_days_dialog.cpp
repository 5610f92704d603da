/*
 * Asks for the expiry warning window in days and returns the number, or nothing if the dialog is
 * not accepted. The form limits typing to a few digits, validate() checks the range rules, and the
 * save step parses the text into m_result. Callers go through ask(), which creates the dialog and
 * awaits it.
 */
#include "dashboard/ui/expiry_days_dialog.h"

#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "dashboard/expiry_window_rules.h"
#include "products/expiry.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Names the field both at registration and in validate(); the two must match for an error to be
// tied to its field.
const QString kDays = u"days"_s;
// Allows up to 999; it has to leave room for every digit of kMaxExpiryWarningDays.
constexpr int kMaxDigits = 3;

// The save step must return a task, but storing a number has nothing to wait for or fail.
QCoro::Task<bool> alwaysSaved()
{
    co_return true;
}

} // namespace

ExpiryDaysDialog::ExpiryDaysDialog(int currentDays, QWidget* parent)
    : FormDialog(trKey(u"expiry.dashboard.customTitle"_s), parent)
{
    QVBoxLayout* column = addForm(kContentWidth, 12);
    m_days = registerField(kDays,
        new LabeledField(trKey(u"expiry.dashboard.customLabel"_s,
            {{u"min"_s, QString::number(kMinExpiryWarningDays)},
                {u"max"_s, QString::number(kMaxExpiryWarningDays)}})));
    m_days->setNumeric(true);
    QLineEdit* edit = m_days->lineEdit();
    // [0-9], not \d: other scripts' digits would pass \d.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
    edit->setMaxLength(kMaxDigits);
    m_days->setText(QString::number(currentDays));
    column->addWidget(m_days);
    reserveMessageSpace(2);
    addButtonRow(trKey(u"expiry.dashboard.save"_s), trKey(u"expiry.dashboard.cancel"_s));
    setSave(this, [this] {
        m_result = parseExpiryDays(m_days->text());
        return alwaysSaved();
    });
}

FieldErrors ExpiryDaysDialog::validate()
{
    return FieldErrors{{kDays, validateExpiryDays(m_days->text())}};
}

QCoro::Task<std::optional<int>> ExpiryDaysDialog::ask(int currentDays, QPointer<QWidget> parent)
{
    QPointer<ExpiryDaysDialog> dialog = new ExpiryDaysDialog(currentDays, parent);
    co_return co_await runDialog(dialog, [](ExpiryDaysDialog& shown, int code) {
        return code == QDialog::Accepted ? std::optional<int>(shown.chosenDays()) : std::nullopt;
    });
}

} // namespace zavod
