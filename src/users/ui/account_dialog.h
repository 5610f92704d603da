#pragma once

#include "core/ui/app_dialog.h"
#include "users/users_controller.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zavod {

class AppButton;
class LabeledField;
class PasswordStrengthMeter;

// The frame the account dialogs share: a title, the form, "Cancel" and one primary button. The
// primary button validates the form, then runs the dialog's save while the buttons are busy;
// the dialog closes only when the save succeeded, and keeps every typed value otherwise.
class AccountDialog : public AppDialog {
    Q_OBJECT
public:
    AccountDialog(UsersController* controller, const QString& title, QWidget* parent);

    AppButton* primaryButton() const { return m_primary; }
    AppButton* cancelButton() const { return m_cancel; }
    bool isSaving() const { return m_saving; }
    QString title() const;

    // What the primary button does: validate, then save. Ignored while a save runs.
    void submit();

    // Opens `dialog` window-modal and deletes it once it is closed.
    static void present(AccountDialog* dialog);

    void reject() override;

protected:
    // The form under the title, `width` pixels wide, as a column to add the fields to; it scrolls
    // when the window is too low for it.
    QVBoxLayout* addForm(int width, int spacing);
    // Adds the closing row; call once, after the form.
    void addButtonRow(const QString& primaryLabel);
    // Sizes the form's scroll area to the form, within the window, and centres the dialog
    // again: messages under the fields make the form taller.
    void fitToWindow();
    // Shows every field's message; true when none has one.
    virtual bool validate() = 0;
    // Calls the controller; true when it wrote.
    virtual QCoro::Task<bool> save() = 0;
    // The field that has the focus when the dialog opens.
    virtual QWidget* firstField() const = 0;

    UsersController* controller() const { return m_controller; }
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> saveAndClose();
    void setSaving(bool saving);

    QPointer<UsersController> m_controller;
    QLabel* m_title;
    QWidget* m_form = nullptr;
    QScrollArea* m_scroll = nullptr;
    AppButton* m_primary = nullptr;
    AppButton* m_cancel = nullptr;
    bool m_saving = false;
};

struct NewPasswordFields {
    LabeledField* password;
    PasswordStrengthMeter* meter;
    LabeledField* confirm;
};

// A new password with its strength meter right under it, then its confirmation, added to `column`.
NewPasswordFields addNewPasswordFields(
    QVBoxLayout* column, const QString& passwordLabel, const QString& confirmLabel);

// A PIN field with its helper line and a digits keyboard, added to `column`.
LabeledField* addPinField(QVBoxLayout* column, const QString& label, const QString& helper);

// Sets every message; true when all are empty.
bool applyFieldErrors(std::initializer_list<std::pair<LabeledField*, std::optional<QString>>> checks);

} // namespace zavod
