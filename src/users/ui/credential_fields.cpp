/*
 * Assembles groups of form fields for entering a new credential, appends them to a column the
 * caller supplies and hands back pointers for later use.
 */
#include "users/ui/credential_fields.h"

#include "core/ui/labeled_field.h"
#include "users/ui/password_strength_meter.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

NewPasswordFields addNewPasswordFields(
    QVBoxLayout* column, const QString& passwordLabel, const QString& confirmLabel)
{
    NewPasswordFields fields{
        new LabeledField(passwordLabel), new PasswordStrengthMeter, new LabeledField(confirmLabel)};
    fields.password->setSecret(true);
    fields.confirm->setSecret(true);
    // A nested layout keeps the meter 6 below its password whatever spacing the outer column uses.
    auto* passwordBlock = new QVBoxLayout;
    passwordBlock->setSpacing(6);
    passwordBlock->addWidget(fields.password);
    passwordBlock->addWidget(fields.meter);
    column->addLayout(passwordBlock);
    column->addWidget(fields.confirm);
    // Connected to textChanged, so the meter also follows text set by code and not just typing.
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

} // namespace zavod
