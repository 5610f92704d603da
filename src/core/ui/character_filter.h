#pragma once

#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QValidator>

class QLineEdit;

namespace zavod {

// Lets into a line edit only the typed and pasted characters that match `allowed` (a pattern for
// one character, such as "[0-9.]"); other characters are dropped and the rest of what was
// inserted is kept. Text already in the field, such as an amount the program wrote with
// thousands separators, is left as it is and can be edited around. Text the program writes goes
// through `setText`. Installs itself as the edit's validator.
class CharacterFilter : public QValidator {
    Q_OBJECT
public:
    CharacterFilter(const QString& allowed, QLineEdit* edit);

    // Writes `text` into the edit as it is.
    void setText(const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    QPointer<QLineEdit> m_edit;
    QRegularExpression m_allowed;
    QString m_accepted; // the edit's text before the change being checked
};

} // namespace zavod
