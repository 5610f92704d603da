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
    // Keeps room for `lines` lines of message even while there is none, so that a message
    // appearing does not push what follows; 0 (the default) hides the line without a message.
    void setReservedLines(int lines);
    int reservedLines() const { return m_reservedLines; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void markInput();
    void updateShown();

    QPointer<QWidget> m_input;
    std::optional<QString> m_error;
    int m_reservedLines = 0;
};

} // namespace zavod
