#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace zavod {

class FieldErrorText;

// One field of a form: its label above, the input, an optional helper line and the error line
// under it (the error takes the helper's place while it is shown). The input is a line edit
// unless another widget (a combo box, a spin box) is given.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    // A text field.
    explicit LabeledField(const QString& label, QWidget* parent = nullptr);
    // A field around `input`, which it takes over.
    LabeledField(const QString& label, QWidget* input, QWidget* parent);

    QWidget* input() const { return m_input; }
    // Null when the input is not a line edit; so are the text calls below then.
    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setHelper(const QString& helper);
    QString helper() const;
    // The helper line between the label and the input instead of under the input; it then stays
    // while an error is shown.
    void setHelperAboveInput();
    // Shows `error` under the field and marks the input, until another call or until the user
    // changes the value (typing, or picking another entry of a list).
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const;
    // Keeps room under the input for `lines` lines of helper or message even while neither is
    // shown, so that a message appearing does not move the fields below.
    void setReservedNoteLines(int lines);
    // Hidden text, for passwords.
    void setSecret(bool secret);
    // A digits-only keyboard where the platform has one.
    void setNumeric(bool numeric);
    // The field reads in the direction of its content: right to left when the first letter is
    // Arabic, left to right when it is Latin, the screen's direction otherwise.
    void setDirectionFollowsText(bool follow);

Q_SIGNALS:
    // Typing in a text field (not text set by the program).
    void textEdited(const QString& text);

private:
    void updateDirection();
    void updateNotes();

    QLabel* m_label;
    QWidget* m_input;
    QLineEdit* m_edit;
    QLabel* m_helper;
    FieldErrorText* m_error;
    bool m_followText = false;
    bool m_helperAbove = false;
    int m_reservedLines = 0;
};

} // namespace zavod
