/*
 * Builds the form for a customer's name, phone, address and notes, fills it from the controller's
 * current details and sends what was typed back through the controller. The constructor fixes two
 * facts for the life of the dialog: whether this is a delivery and whether a customer is already
 * chosen. Labels, the default of the save box and the checks follow from these. form() is the one
 * place that reads the fields, and both validate() and save() go through it, so what is checked
 * and what is stored are read the same way.
 */
#include "pos/ui/delivery_details_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// These keys tie a registered field to its entry in the FieldErrors that validate() returns, so
// both places must use the same constant.
const QString kName = u"name"_s;
const QString kPhone = u"phone"_s;
const QString kAddress = u"address"_s;
const QString kNotes = u"notes"_s;

// Makes a multi-line box whose height stays between minLines and maxLines of its font, plus 18
// pixels. With a line spacing of 17, 2 and 3 lines give a range of 52 to 69 pixels.
QPlainTextEdit* textBox(const QString& text, int minLines, int maxLines)
{
    auto* box = new QPlainTextEdit;
    // Without this, Tab would insert a tab character and keep the keyboard in the box.
    box->setTabChangesFocus(true);
    // Each paragraph reads in the direction of its own text, as the one-line fields do.
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    box->document()->setDefaultTextOption(option);
    box->setPlainText(text);
    const int line = QFontMetrics(box->font()).lineSpacing();
    box->setMinimumHeight(line * minLines + 18);
    box->setMaximumHeight(line * maxLines + 18);
    return box;
}

} // namespace

// requirePhone forces the delivery form even when the order type is something else; otherwise the
// type decides. The title repeats the test because the base class is built before m_delivery
// exists.
DeliveryDetailsDialog::DeliveryDetailsDialog(PosController& controller, bool requirePhone, QWidget* parent)
    : FormDialog(
        trKey(requirePhone || controller.orderType.value() == u"delivery"_s ? u"pos.cafe.deliveryDetails"_s
                                                                            : u"pos.cafe.customerDetails"_s),
        parent)
    , m_controller(&controller)
    , m_delivery(requirePhone || controller.orderType.value() == u"delivery"_s)
    , m_customerSelected(controller.customer.value().has_value())
{
    setObjectName(u"deliveryDetailsDialog"_s);
    // A copy, so every field is filled from the same state.
    const DeliveryDetails shown = controller.deliveryDetails.value();
    QVBoxLayout* column = addForm(kFormWidth, 10);

    m_name = registerField(kName, new LabeledField(trKey(u"pos.cafe.customerName"_s)));
    m_name->setText(shown.customerName.value_or(QString()));
    m_name->setDirectionFollowsText(true);
    column->addWidget(m_name);

    m_phone = registerField(
        kPhone, new LabeledField(trKey(m_delivery ? u"pos.cafe.phoneRequired"_s : u"pos.cafe.phone"_s)));
    m_phone->setText(shown.phone.value_or(QString()));
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // A number reads left to right in either language.
    m_phone->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors a plain AlignLeft in a right-to-left layout; AlignAbsolute keeps it on the left.
    m_phone->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    column->addWidget(m_phone);

    m_address = textBox(shown.address.value_or(QString()), 2, 3);
    column->addWidget(
        registerField(kAddress, new LabeledField(trKey(u"pos.cafe.address"_s), m_address, nullptr)));

    m_notes = textBox(shown.notes.value_or(QString()), 1, 3);
    m_notes->setPlaceholderText(trKey(u"pos.cafe.orderNotesHint"_s));
    column->addWidget(
        registerField(kNotes, new LabeledField(trKey(u"pos.cafe.orderNotes"_s), m_notes, nullptr)));
    reserveMessageSpace(1);

    column->addSpacing(8);
    // The one box has two meanings: with a customer chosen it offers to store the address on them,
    // without one it offers to create a customer.
    m_save
        = new QCheckBox(trKey(m_customerSelected ? u"pos.cafe.saveAddress"_s : u"pos.cafe.saveAsCustomer"_s));
    m_save->setObjectName(u"deliverySaveFlag"_s);
    // Ticked at first only for a delivery without a chosen customer. With a customer chosen it
    // starts clear, so their stored address is replaced only on request.
    m_save->setChecked(!m_customerSelected && m_delivery);
    column->addWidget(m_save);
    if (!m_customerSelected) {
        auto* hint = new QLabel(trKey(u"pos.cafe.saveAsCustomerHint"_s));
        hint->setWordWrap(true);
        hint->setFont(activeTheme().font(12, QFont::Normal));
        setStyleRole(hint, u"muted"_s);
        column->addWidget(hint);
    }
    // The name and phone rules depend on the flag: what they said before no longer holds.
    connect(m_save, &QCheckBox::toggled, this, [this] {
        m_name->setError(std::nullopt);
        m_phone->setError(std::nullopt);
    });

    addButtonRow(trKey(u"pos.apply"_s), trKey(u"pos.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(&controller, [this] { return save(); });
}

// A snapshot of the raw field texts, untrimmed, together with the two facts fixed at construction
// and the current state of the save box.
DeliveryDetailsForm DeliveryDetailsDialog::form() const
{
    DeliveryDetailsForm form;
    form.name = m_name->text();
    form.phone = m_phone->text();
    form.address = m_address->toPlainText();
    form.notes = m_notes->toPlainText();
    form.delivery = m_delivery;
    form.customerSelected = m_customerSelected;
    form.saveFlag = m_save->isChecked();
    return form;
}

// Only name and phone can fail here; address and notes are accepted as typed. The rules themselves
// sit in DeliveryDetailsForm, which sees the save box through form().
FieldErrors DeliveryDetailsDialog::validate()
{
    const DeliveryDetailsForm typed = form();
    return FieldErrors{{kName, typed.nameCheck()}, {kPhone, typed.phoneCheck()}};
}

void DeliveryDetailsDialog::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // After the form has focused its first field: a known name leaves the phone to type.
    QTimer::singleShot(0, this, [this] {
        if (!m_name->text().trimmed().isEmpty() && m_phone->text().trimmed().isEmpty()) {
            m_phone->lineEdit()->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The result tells the form whether it may close: false keeps it open with the typed text. A
// controller that is already gone counts as not saved.
QCoro::Task<bool> DeliveryDetailsDialog::save()
{
    if (!m_controller) {
        co_return false;
    }
    // Held in the coroutine's own frame, so the values passed on do not depend on the fields while
    // the save is waiting.
    const DeliveryDetailsForm typed = form();
    co_return co_await m_controller->saveDeliveryDetails(
        typed.details(), typed.savesNewCustomer(), typed.updatesAddress());
}

// Gives true only for an accepted dialog, so cancelling and closing both read as not saved. The
// controller reference is used only to build the dialog, before the first wait.
QCoro::Task<bool> showDeliveryDetailsDialog(PosController& controller, bool requirePhone, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<DeliveryDetailsDialog> dialog
        = new DeliveryDetailsDialog(controller, requirePhone, parent);
    co_return co_await runDialog(QPointer<QDialog>(dialog.get())) == QDialog::Accepted;
}

} // namespace zavod
