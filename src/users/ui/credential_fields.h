#pragma once

#include <QString>

class QVBoxLayout;

namespace zavod {

class LabeledField;
class PasswordStrengthMeter;

struct NewPasswordFields {
    LabeledField* password;
    PasswordStrengthMeter* meter;
    LabeledField* confirm;
};

// A new password with its strength meter right under it, then its confirmation, added to `column`.
NewPasswordFields addNewPasswordFields(
    QVBoxLayout* column, const QString& passwordLabel, const QString& confirmLabel);

// A PIN field with its helper line and a digits keyboard, added to `column`.
LabeledField* addPinField(QVBoxLayout* column, const QString& label, const QString& helper);

} // namespace zavod
