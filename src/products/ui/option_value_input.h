#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

namespace zavod {

// A dense one-line text field without a label, for the cells of a form's inner rows (an option
// value, a variant's price). The actions are optional: a change runs on typing (not on text the
// program sets), a submit on Enter, and the focus action whenever the field gains or loses focus.
class OptionValueInput : public QLineEdit {
    Q_OBJECT
public:
    explicit OptionValueInput(const QString& hint = {}, QWidget* parent = nullptr);

    void setHint(const QString& hint) { setPlaceholderText(hint); }
    void setOnChange(std::function<void(const QString&)> action) { m_onChange = std::move(action); }
    void setOnSubmit(std::function<void(const QString&)> action) { m_onSubmit = std::move(action); }
    void setOnFocusChange(std::function<void(bool focused)> action) { m_onFocus = std::move(action); }
    // The keyboard for decimal numbers where the platform has one.
    void setNumeric(bool numeric);
    bool isNumeric() const { return m_numeric; }
    // Draws the outline in the error colour.
    void setError(bool error);
    bool hasError() const { return m_error; }
    // Writes `text` only when it differs, so that the cursor of a field being typed in stays put.
    void setTextIfDifferent(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // With a submit action Enter stays here instead of also pressing the form's default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(const QString&)> m_onChange;
    std::function<void(const QString&)> m_onSubmit;
    std::function<void(bool)> m_onFocus;
    bool m_numeric = false;
    bool m_error = false;
};

} // namespace zavod
