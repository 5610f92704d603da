/*
 * Runs a form from typing to saving. submit checks the fields, then starts a coroutine that awaits
 * the save and closes the dialog only on success. Error messages change the form's height, so the
 * routines that show them end in fitToWindow, which limits the scroll area to the parent window. A
 * subclass calls addForm, registers its fields and calls addButtonRow before submit can run, since
 * saving switches both buttons.
 */
#include "core/ui/form_dialog.h"

#include "core/async.h"
#include "core/field_refusals.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Room kept free above and below the dialog inside its window.
constexpr int kWindowMargin = 16;
// A very low window does not squeeze the form below this; a form that is naturally shorter keeps
// its own height.
constexpr int kMinimumFormHeight = 160;
constexpr int kButtonsSpaceAbove = 24;

} // namespace

FormDialog::FormDialog(const QString& title, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(title);
    m_title = new QLabel(title);
    m_title->setObjectName(u"dialogTitle"_s);
    m_title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(m_title);
    content()->addSpacing(20);
}

QString FormDialog::title() const
{
    return m_title->text();
}

void FormDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_title->setText(title);
}

QVBoxLayout* FormDialog::addForm(int width, int spacing)
{
    auto* form = new QWidget;
    form->setFixedWidth(width);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_form = form;
    m_form->setObjectName(u"dialogForm"_s);
    m_scroll = new ScrollPanel(form);
    m_scroll->setObjectName(u"dialogFormScroll"_s);
    // The form sits on the dialog's own surface, not on the page colour of a scrolling body.
    m_scroll->setStyleSheet(
        u"#dialogFormScroll, #dialogFormScroll > QWidget, #dialogForm { background: transparent; }"_s);
    content()->addWidget(m_scroll);
    return column;
}

void FormDialog::setFormWidth(int width)
{
    // addForm fixed the width, so the minimum width is the current width; an unchanged one needs
    // no new sizing.
    if (!m_form || m_form->minimumWidth() == width) {
        return;
    }
    m_form->setFixedWidth(width);
    fitToWindow();
}

LabeledField* FormDialog::registerField(const QString& name, LabeledField* field)
{
    m_fields.insert(name, field);
    // Registration order matters: the first field registered takes the focus in showEvent.
    if (!m_firstField) {
        m_firstField = field;
    }
    return field;
}

LabeledField* FormDialog::field(const QString& name) const
{
    return m_fields.value(name);
}

bool FormDialog::showFieldErrors(const FieldErrors& errors)
{
    for (const auto& [name, error] : errors.checks()) {
        if (LabeledField* shown = m_fields.value(name)) {
            shown->setError(error);
        } else {
            qWarning().noquote() << u"FormDialog: no field named %1 for its message"_s.arg(name);
        }
    }
    fitToWindow();
    return errors.isValid();
}

bool FormDialog::showRefusal(const QString& name, const QString& message)
{
    LabeledField* shown = m_fields.value(name);
    if (!shown) {
        return false;
    }
    shown->setError(message);
    fitToWindow();
    shown->input()->setFocus(Qt::OtherFocusReason);
    return true;
}

void FormDialog::fitToWindow()
{
    if (!m_scroll) {
        return;
    }
    const int width = m_form->minimumWidth();
    // Wrapping text makes the height depend on the width, so the fixed width is asked about where
    // the form supports it.
    const int natural
        = m_form->hasHeightForWidth() ? m_form->heightForWidth(width) : m_form->sizeHint().height();
    // The full height goes in first, so that taking it off the dialog's size hint leaves just what
    // surrounds the form, such as the title and buttons.
    m_scroll->setFixedSize(width, natural);
    int shown = natural;
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        const int rest = sizeHint().height() - natural;
        // With a window 600 high, a form of 560 and 140 around it, 600 - 32 - 140 leaves 428, so
        // the form scrolls.
        shown = qMin(natural, qMax(kMinimumFormHeight, window->height() - 2 * kWindowMargin - rest));
    }
    // A scrolling form gets extra width for the bar, so that the bar does not cover the fields.
    const int bar = shown < natural ? m_scroll->verticalScrollBar()->sizeHint().width() + 6 : 0;
    m_scroll->setFixedSize(width + bar, shown);
    // Before the dialog is shown there is nothing to move; showEvent fits it again.
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

void FormDialog::bringIntoView(QWidget* widget)
{
    if (m_scroll && widget) {
        m_scroll->ensureWidgetVisible(widget);
    }
}

void FormDialog::reserveMessageSpace(int lines)
{
    for (LabeledField* each : std::as_const(m_fields)) {
        each->setReservedNoteLines(lines);
    }
}

void FormDialog::addButtonRow(const QString& primaryLabel, const QString& cancelLabel)
{
    const Buttons buttons = addButtons(cancelLabel.isEmpty() ? trKey(u"core.action.cancel"_s) : cancelLabel,
        primaryLabel, AppButtonVariant::primary, kButtonsSpaceAbove);
    m_cancel = buttons.cancel;
    m_primary = buttons.confirm;
    // This is the default action; a form may set another on the button afterwards, and Enter then
    // follows it too.
    m_primary->setOnPressed([this] { submit(); });
}

void FormDialog::setSave(QObject* through, Save save)
{
    m_saveThrough = through;
    m_save = std::move(save);
}

FieldErrors FormDialog::validate()
{
    return {};
}

void FormDialog::submit()
{
    // A second press during a save must not start a second write.
    if (m_saving) {
        return;
    }
    if (!showFieldErrors(validate())) {
        return;
    }
    setSaving(true);
    runDetached(u"FormDialog.save"_s, saveAndClose());
}

QCoro::Task<> FormDialog::saveAndClose()
{
    // The dialog can be destroyed while the save is awaited, so the coroutine watches it through a
    // guarded pointer.
    QPointer<FormDialog> self(this);
    // Stays empty when there is no save to run or its target is gone. Empty and false both count
    // as not saved, so the dialog stays open.
    std::optional<bool> saved;
    if (m_saveThrough && m_save) {
        // A refusal about one of the fields also shows under that field.
        const FieldRefusalScope refusals([self](const QString& name, const QString& message) {
            if (self) {
                self->showRefusal(name, message);
            }
        });
        // An earlier attempt's error notification does not outlive a save that then worked.
        const NotificationTopic topic(topicOf(this, "FormDialog"));
        saved = co_await guard(this, m_save, title());
        if (saved.value_or(false)) {
            topic.succeeded();
        }
    }
    // Nothing below may touch a member unless the dialog still exists.
    if (!stillAlive(self)) {
        co_return;
    }
    // Saving ends before the dialog closes; after a failure this also gives the buttons back for
    // another try.
    setSaving(false);
    if (saved.value_or(false)) {
        accept();
    }
}

void FormDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_primary->setLoading(saving);
    // Cancel loses its action for the length of the save and gets it back afterwards.
    m_cancel->setOnPressed(saving ? std::function<void()>() : [this] { reject(); });
}

void FormDialog::reject()
{
    // Leaving while the write runs would hide whether it happened.
    if (!m_saving) {
        AppDialog::reject();
    }
}

void FormDialog::showEvent(QShowEvent* event)
{
    fitToWindow();
    AppDialog::showEvent(event);
    // The focus waits for the next turn of the event loop, after the showing is done. Passing the
    // dialog as context drops the call if it is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_firstField) {
            m_firstField->input()->setFocus(Qt::OtherFocusReason);
        }
    });
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    // As a click on the primary button: nothing while it is disabled, and its own action where a
    // form gave it one.
    if (m_primary && clickOnEnter(*m_primary, event)) {
        return;
    }
    AppDialog::keyPressEvent(event);
}

void FormDialog::present(FormDialog* dialog)
{
    runDialogDetached(u"FormDialog.present"_s, dialog);
}

} // namespace zavod
