#pragma once

#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QValidator>

#include <optional>
#include <utility>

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
    // The edit's state after each change, which is the state before the next one.
    void remember();
    // Where the inserted part of `input` begins and how long it is; nothing for a change that
    // inserted nothing.
    std::optional<std::pair<qsizetype, qsizetype>> insertedPart(const QString& input) const;

    QPointer<QLineEdit> m_edit;
    QRegularExpression m_allowed;
    QString m_accepted;
    int m_cursor = 0;
    int m_selectionStart = -1; // -1 without a selection
    qsizetype m_selectionLength = 0;
};

} // namespace zavod
