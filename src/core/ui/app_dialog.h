#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>

class QVBoxLayout;

namespace zavod {

class AppButton;
enum class AppButtonVariant;

// A modal dialog drawn as a rounded surface of the theme, centred over its window, which is
// dimmed while the dialog is open. A click on the dimmed window does nothing: only the
// dialog's own buttons (or Escape, which rejects) close it.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(QWidget* parent);
    ~AppDialog() override;

    // The dimming layer over the parent's window while open; null without a parent.
    QWidget* scrim() const;

protected:
    QVBoxLayout* content() const { return m_content; }
    // A muted line at the top that says what the dialog asks for; nothing when `text` is empty.
    void addHeading(const QString& text, int spaceBelow);
    struct Buttons {
        AppButton* cancel;
        AppButton* confirm;
    };
    // The closing row at the end: a text button that rejects, then a filled one that accepts.
    Buttons addButtons(const QString& cancelLabel, const QString& confirmLabel,
        AppButtonVariant confirmVariant, int spaceAbove);

    // Puts the dialog in the middle of its window (of the screen without one).
    void centerOverWindow();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The window is cut to the card's rounded shape: without a compositor the translucent
    // corners outside it would show black.
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_content;
    QPointer<QWidget> m_scrim;
};

namespace detail {

// Resumes the awaiting coroutine with the dialog's result once it finishes, or with
// QDialog::Rejected when the dialog is destroyed first (for example with its window).
class DialogResultAwaiter {
public:
    explicit DialogResultAwaiter(QDialog* dialog)
        : m_dialog(dialog)
    {
    }
    bool await_ready() const noexcept { return m_dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle);
    int await_resume() const noexcept { return m_result; }

private:
    QPointer<QDialog> m_dialog;
    int m_result = QDialog::Rejected;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

} // namespace detail

// Opens `dialog` window-modal without a nested event loop and resolves with its result.
// The dialog is not deleted; the caller does that (deleteLater) if it still exists. When it has
// ended, the keyboard focus goes back to the window behind it: to the shown focus home there
// (see `markFocusHome`), else to the control that had it when the dialog opened, so that the
// window's keys work without a click.
QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog);

// Makes `widget` the place the focus returns to when a dialog over its window ends, while it is
// shown (the till's search field: the cashier goes on scanning and typing there).
void markFocusHome(QWidget* widget);

} // namespace zavod
