#pragma once

#include "core/field_errors.h"
#include "core/ui/app_dialog.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zavod {

class AppButton;
class LabeledField;

// A form in a dialog: a title, the fields, "Cancel" and one primary button. The primary button
// checks the form (each message shown under its field), then runs the save with both buttons
// disabled and the primary one spinning; the dialog closes only when the save succeeded, and
// keeps every typed value otherwise. Escape does nothing while the save runs.
class FormDialog : public AppDialog {
    Q_OBJECT
public:
    // Gives true when it wrote, false when it refused and has already told the user why. An
    // AppException it throws is shown as an error notification titled with the dialog's title.
    using Save = std::function<QCoro::Task<bool>()>;

    FormDialog(const QString& title, QWidget* parent);

    AppButton* primaryButton() const { return m_primary; }
    AppButton* cancelButton() const { return m_cancel; }
    bool isSaving() const { return m_saving; }
    QString title() const;
    // For a form whose subject changes while it is open (a new record that got stored).
    void setTitle(const QString& title);

    // What the primary button does: check, then save. Ignored while a save runs.
    void submit();
    void reject() override;

    // The field registered under `name`, or null.
    LabeledField* field(const QString& name) const;
    // Shows each checked field's message under the field of that name and clears the message of
    // a checked field that passed; fields not checked keep theirs. True when none has a message.
    bool showFieldErrors(const FieldErrors& errors);
    // Shows a refusal of the save under the field named `name` and gives that field the focus;
    // false when the dialog has no such field. A save's refusal that names a field (see
    // `AppException::field`) arrives here by itself.
    bool showRefusal(const QString& name, const QString& message);

    // Opens `dialog` window-modal and deletes it once it is closed.
    static void present(FormDialog* dialog);

protected:
    // The form under the title, `width` pixels wide, as a column to add the fields to; it scrolls
    // when the window is too low for it.
    QVBoxLayout* addForm(int width, int spacing);
    // For a form whose content changes its width (a section switched on); sizes the dialog again.
    void setFormWidth(int width);
    // Names `field` for `validate` and `showFieldErrors`; the first named field has the focus
    // when the dialog opens. Gives `field` back.
    LabeledField* registerField(const QString& name, LabeledField* field);
    // Keeps room for `lines` lines of message under every registered field, so that the form
    // neither grows nor moves when a one-line message appears. Call after registering the fields.
    void reserveMessageSpace(int lines);
    // Adds the closing row; call once, after the form. The cancel label defaults to "Cancel".
    void addButtonRow(const QString& primaryLabel, const QString& cancelLabel = {});
    // What the primary button saves with: `save` runs only while `through` (the controller or
    // service it writes through) still exists; without it the dialog stays open.
    void setSave(QObject* through, Save save);
    // Sizes the form's scroll area to the form, within the window, and centres the dialog
    // again: messages under the fields make the form taller.
    void fitToWindow();
    // Scrolls the form, when it scrolls, so that `widget` (a part of it) is in view.
    void bringIntoView(QWidget* widget);
    // The field checks, by field name; by default none.
    virtual FieldErrors validate();

    void showEvent(QShowEvent* event) override;
    // Return or Enter in a field submits, as the primary button does; a focused button takes the
    // key itself and clicks.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> saveAndClose();
    void setSaving(bool saving);

    QLabel* m_title;
    QWidget* m_form = nullptr;
    QScrollArea* m_scroll = nullptr;
    AppButton* m_primary = nullptr;
    AppButton* m_cancel = nullptr;
    QHash<QString, LabeledField*> m_fields;
    LabeledField* m_firstField = nullptr;
    QPointer<QObject> m_saveThrough;
    Save m_save;
    bool m_saving = false;
};

} // namespace zavod
