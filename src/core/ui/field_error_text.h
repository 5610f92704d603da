#pragma once

#include <QLabel>
#include <QPointer>

#include <optional>

namespace zavod {

// The error line under a form field: hidden while the field has no message; while it has one,
// the message in the error colour, and the field itself marked (the style sheet draws its border
// red).
class FieldErrorText : public QLabel {
    Q_OBJECT
public:
    // `input` is the field the message is about; it may be set later.
    explicit FieldErrorText(QWidget* input = nullptr, QWidget* parent = nullptr);

    void setInput(QWidget* input);
    // Shows `error`, or hides the line when there is none.
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const { return m_error; }

private:
    void markInput();

    QPointer<QWidget> m_input;
    std::optional<QString> m_error;
};

} // namespace zavod
