/*
 * Ties views to QProperty fields: followFields() renders once and again on each change, and
 * bindText() adds the way back from editor to field. Bound fields are captured by reference and
 * must outlive their editor.
 */
#include "settings/ui/settings_bindings.h"

#include "core/property_watch.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <vector>

namespace zavod {

namespace {

// Keeps the notifiers of one view alive exactly as long as the view.
class FieldWatch : public QObject {
public:
    using QObject::QObject;
    std::vector<QPropertyNotifier> notifiers;
};

} // namespace

void followFields(
    QObject* owner, std::initializer_list<QUntypedBindable> properties, std::function<void()> render)
{
    auto* watch = new FieldWatch(owner);
    watch->notifiers = onAnyChange(properties, render);
    render();
}

void setControllerText(QLineEdit* edit, const QString& text)
{
    // Typing comes back here through the field; resetting equal text would throw the cursor to the
    // end.
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(int(text.size()));
    }
}

void setControllerText(QPlainTextEdit* edit, const QString& text)
{
    if (edit->toPlainText() != text) {
        edit->setPlainText(text);
        edit->moveCursor(QTextCursor::End);
    }
}

void bindText(QLineEdit* edit, QProperty<QString>& field)
{
    // textEdited is emitted for user input but not for setText(), so field updates do not echo.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&field](const QString& text) { field = text; });
    followFields(edit, {&field}, [edit, &field] { setControllerText(edit, field.value()); });
}

void bindText(QPlainTextEdit* edit, QProperty<QString>& field)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, &field] {
        // textChanged also fires on setPlainText(), so the comparison stops the echo.
        if (field.value() != edit->toPlainText()) {
            field = edit->toPlainText();
        }
    });
    followFields(edit, {&field}, [edit, &field] { setControllerText(edit, field.value()); });
}

} // namespace zavod
