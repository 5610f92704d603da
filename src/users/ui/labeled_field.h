#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace zavod {

// One text field of a form: its label above, the line edit, an optional helper line and the
// error line under it (the error takes the helper's place while it is shown).
class LabeledField : public QWidget {
    Q_OBJECT
public:
    explicit LabeledField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    void setHelper(const QString& helper);
    // Shows `error` under the field and marks the field; nothing clears it.
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const { return m_error; }
    QString helper() const;
    // Hidden text, for passwords.
    void setSecret(bool secret);
    // A digits-only keyboard where the platform has one.
    void setNumeric(bool numeric);
    // The field reads in the direction of its content: right to left when the first letter is
    // Arabic, left to right when it is Latin, the screen's direction otherwise.
    void setDirectionFollowsText(bool follow);

Q_SIGNALS:
    void textEdited(const QString& text);

private:
    void updateDirection();
    void updateNotes();

    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_helper;
    QLabel* m_errorLabel;
    std::optional<QString> m_error;
    bool m_followText = false;
};

} // namespace zavod
