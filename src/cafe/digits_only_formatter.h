#pragma once

#include <QString>
#include <QValidator>

#include <optional>

namespace zavod {

// The input filter of PIN fields: on every edit Arabic-Indic and Eastern Arabic-Indic digits
// become ASCII digits and everything that is not a digit is dropped; an edit that needs neither
// passes unchanged, any other leaves the cleaned text with the caret at its end. Installs itself
// as the validator of the edit it is given to.
class DigitsOnlyFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    // The cleaned text, or nothing when `edited` is already clean.
    static std::optional<QString> format(const QString& edited);

    State validate(QString& input, int& pos) const override;
};

} // namespace zavod
