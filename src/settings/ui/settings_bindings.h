#pragma once

#include <QProperty>
#include <QString>

#include <functional>
#include <initializer_list>

class QLineEdit;
class QObject;
class QPlainTextEdit;

namespace zavod {

// How the settings views follow their controller's fields.

// Runs `render` now and after each change of any of `properties`, for as long as `owner` lives.
void followFields(
    QObject* owner, std::initializer_list<QUntypedBindable> properties, std::function<void()> render);

// Replaces the field's text, with the cursor at the end, only when it differs: a field being
// typed in keeps its cursor when the stored value comes back the same.
void setControllerText(QLineEdit* edit, const QString& text);
void setControllerText(QPlainTextEdit* edit, const QString& text);

// Two-way: typing writes `field`, and a new value of `field` is shown.
void bindText(QLineEdit* edit, QProperty<QString>& field);
void bindText(QPlainTextEdit* edit, QProperty<QString>& field);

} // namespace zavod
