/*
 * A form that adds a supplier or edits an existing one, depending on whether `m_supplier` holds a
 * value. The constructor registers each field under its `supplier_fields` key, fills in the stored
 * values and hands `save()` to the base class. `validate()` and `save()` both read the texts
 * straight from the widgets, so no second copy of the input has to be kept in step.
 */
#include "purchases/ui/supplier_form_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "purchases/supplier_form_rules.h"
#include "purchases/suppliers_controller.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;

// Text height for the given number of lines plus a fixed 18 pixels. With a line spacing of 16, two
// lines give 50 and four give 82.
int linesHeight(const QPlainTextEdit* edit, int lines)
{
    return QFontMetrics(edit->font()).lineSpacing() * lines + 18;
}

void lead(LabeledField* field, IconGlyph glyph)
{
    field->lineEdit()->addAction(
        glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
}

} // namespace

// The title is chosen from the `supplier` parameter, which is still intact because the base class
// is initialised before the members. After that it has been moved from, so the body must ask
// `m_supplier`.
SupplierFormDialog::SupplierFormDialog(
    SuppliersController* controller, std::optional<Supplier> supplier, QWidget* parent)
    : FormDialog(trKey(supplier ? u"suppliers.formEditTitle"_s : u"suppliers.formAddTitle"_s), parent)
    , m_controller(controller)
    , m_supplier(std::move(supplier))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);
    m_name = registerField(supplier_fields::name, new LabeledField(trKey(u"suppliers.fieldName"_s)));
    m_name->setDirectionFollowsText(true);
    lead(m_name, IconGlyph::truck);
    m_phone = registerField(supplier_fields::phone, new LabeledField(trKey(u"suppliers.fieldPhone"_s)));
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    lead(m_phone, IconGlyph::dialpad);
    m_email = registerField(supplier_fields::email, new LabeledField(trKey(u"suppliers.fieldEmail"_s)));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    lead(m_email, IconGlyph::person);
    // Phone numbers and addresses of mail read left to right whatever the screen's direction.
    m_phone->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    m_email->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    m_address = registerField(supplier_fields::address, new LabeledField(trKey(u"suppliers.fieldAddress"_s)));
    m_address->setDirectionFollowsText(true);
    lead(m_address, IconGlyph::storefront);
    m_notes = new QPlainTextEdit;
    // Tab leaves the notes for the next control instead of typing a tab character, so the keyboard
    // can reach the buttons.
    m_notes->setTabChangesFocus(true);
    m_notes->setMinimumHeight(linesHeight(m_notes, 2));
    m_notes->setMaximumHeight(linesHeight(m_notes, 4));
    m_notesField = registerField(
        supplier_fields::notes, new LabeledField(trKey(u"suppliers.fieldNotes"_s), m_notes, nullptr));

    // Missing optional values become empty text, so an absent phone and an empty one look the same
    // in the form.
    if (m_supplier) {
        m_name->setText(m_supplier->name);
        m_phone->setText(m_supplier->phone.value_or(QString()));
        m_email->setText(m_supplier->email.value_or(QString()));
        m_address->setText(m_supplier->address.value_or(QString()));
        m_notes->setPlainText(m_supplier->notes.value_or(QString()));
    }

    column->addWidget(m_name);
    column->addWidget(m_phone);
    column->addWidget(m_email);
    column->addWidget(m_address);
    column->addWidget(m_notesField);
    reserveMessageSpace(1);

    // The chain links the inner line edits, which take the typing, in the order shown: name to
    // phone, phone to e-mail, e-mail to address. The notes are another widget type and are linked
    // separately afterwards.
    const QList<QLineEdit*> order{
        m_name->lineEdit(), m_phone->lineEdit(), m_email->lineEdit(), m_address->lineEdit()};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
    QWidget::setTabOrder(m_address->lineEdit(), m_notes);

    addButtonRow(trKey(m_supplier ? u"suppliers.saveChanges"_s : u"suppliers.addSupplier"_s),
        trKey(u"suppliers.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
}

// Passes the texts as typed, untrimmed, in the order the rules expect them: name, phone, e-mail,
// address, notes.
FieldErrors SupplierFormDialog::validate()
{
    return validateSupplierForm(
        {m_name->text(), m_phone->text(), m_email->text(), m_address->text(), m_notes->toPlainText()});
}

// For keys other than Enter the loop does not run and the base class gets the event. Enter in the
// address, index 3, finds no fourth line and moves to the notes. Accepting the event and returning
// keeps the base class from handling that Enter as well.
void SupplierFormDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QList<LabeledField*> lines{m_name, m_phone, m_email, m_address};
    for (qsizetype i = 0; enter && i < lines.size(); ++i) {
        if (lines[i]->lineEdit()->hasFocus()) {
            QWidget* next = i + 1 < lines.size() ? lines[i + 1]->lineEdit() : static_cast<QWidget*>(m_notes);
            next->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
    }
    FormDialog::keyPressEvent(event);
}

// The result tells the base class whether the supplier was written. A controller that has gone
// gives false, so the input is not lost. An edit also passes the supplier as it was when the form
// opened.
QCoro::Task<bool> SupplierFormDialog::save()
{
    QPointer<SuppliersController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    if (m_supplier) {
        co_return co_await controller->editSupplier(*m_supplier, m_name->text(), m_phone->text(),
            m_email->text(), m_address->text(), m_notes->toPlainText());
    }
    co_return co_await controller->addSupplier(
        m_name->text(), m_phone->text(), m_email->text(), m_address->text(), m_notes->toPlainText());
}

} // namespace zavod
