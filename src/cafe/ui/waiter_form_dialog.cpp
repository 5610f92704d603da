/*
 * Builds the form for adding or editing a waiter and passes its input to a WaiterFormState, which
 * holds the rules, the texts and the submit step. Text fields are copied into the state by
 * readFields when the form is validated, while the permission boxes and the eyes write to it at
 * once. The PIN part works the other way too: after a change, renderPinState redraws it from the
 * state. A new waiter gets a password field, an existing one a PIN status row instead.
 */
#include "cafe/ui/waiter_form_dialog.h"

#include "cafe/digits_only_formatter.h"
#include "cafe/waiter_card_content.h"
#include "cafe/waiter_rules.h"
#include "cafe/waiters_controller.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;
const QColor kPinSetColor(0x00, 0x79, 0x6B);

// An eye at the end of a secret field that shows or hides its text.
QAction* addEye(QLineEdit* edit, bool* shown)
{
    const QColor colour = activeTheme().scheme.onSurfaceVariant;
    QAction* eye = edit->addAction(glyphIcon(IconGlyph::eye, colour), QLineEdit::TrailingPosition);
    // The flag is a raw pointer, so its owner must be alive whenever the eye is clicked; both
    // callers pass a field of the dialog's m_state. The icon shows what the next click does: the
    // crossed form while the text is readable.
    QObject::connect(eye, &QAction::triggered, edit, [edit, eye, shown, colour] {
        *shown = !*shown;
        edit->setEchoMode(*shown ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(glyphIcon(*shown ? IconGlyph::eyeOff : IconGlyph::eye, colour));
    });
    return eye;
}

QLabel* mutedText(const QString& text, int size)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(activeTheme().font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

} // namespace

// The base class needs the title before m_state exists, so a temporary state is built from a copy
// of waiter. Only the later m_state initialiser may move it; moving it for the title would leave
// m_state with a moved-from value.
WaiterFormDialog::WaiterFormDialog(
    WaitersController* controller, std::optional<Waiter> waiter, QWidget* parent)
    : FormDialog(WaiterFormState(waiter).title(), parent)
    , m_controller(controller)
    , m_state(std::move(waiter))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);

    m_fullName = registerField(WaiterFormState::kFullName, new LabeledField(trKey(u"waiters.fullName"_s)));
    m_fullName->setText(m_state.fullName);
    m_fullName->setDirectionFollowsText(true);
    m_username = registerField(WaiterFormState::kUsername, new LabeledField(trKey(u"waiters.username"_s)));
    m_username->setText(m_state.username);
    m_username->setHelper(trKey(u"waiters.usernameHelper"_s));
    m_phone = registerField(WaiterFormState::kPhone, new LabeledField(trKey(u"waiters.phone"_s)));
    m_phone->setText(m_state.phone);
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_fullName);
    column->addWidget(m_username);
    column->addWidget(m_phone);

    // Only one of the two branches runs, so m_password or the PIN status widgets stay unset.
    // readFields and renderPinState test those pointers for that reason.
    if (m_state.isNew()) {
        m_password
            = registerField(WaiterFormState::kPassword, new LabeledField(trKey(u"waiters.password"_s)));
        m_password->setHelper(
            trKey(u"waiters.passwordHelper"_s, {{u"min"_s, QString::number(kMinWaiterPasswordLength)}}));
        m_password->setSecret(true);
        addEye(m_password->lineEdit(), &m_state.showPassword);
        column->addWidget(m_password);
    } else {
        auto* statusRow = new QHBoxLayout;
        statusRow->setSpacing(8);
        m_pinIcon = new GlyphView(
            IconGlyph::key, 18, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
        m_pinStatus = new QLabel;
        m_pinStatus->setObjectName(u"waiterPinStatus"_s);
        m_pinStatus->setFont(activeTheme().font(13));
        statusRow->addWidget(m_pinIcon);
        statusRow->addWidget(m_pinStatus, 1);
        // Decided once, when the form is built; later toggles change the button's text but not
        // whether it exists.
        if (m_state.offersRemovePin()) {
            m_removePin = new QPushButton;
            m_removePin->setFlat(true);
            m_removePin->setCursor(Qt::PointingHandCursor);
            m_removePin->setFont(activeTheme().font(13, QFont::DemiBold));
            // m_pin is created further down, which is fine because this slot runs only on a click.
            connect(m_removePin, &QPushButton::clicked, this, [this] {
                m_state.toggleRemovePin();
                if (m_state.removePin) {
                    // Choosing removal drops digits already typed and their error, so that a new
                    // PIN is not sent along with the removal. Taking the removal back does not
                    // restore them.
                    m_pin->setText(QString());
                    m_pin->setError(std::nullopt);
                }
                renderPinState();
            });
            statusRow->addWidget(m_removePin);
        }
        column->addLayout(statusRow);
    }

    m_pin = registerField(WaiterFormState::kPin, new LabeledField(m_state.pinLabel()));
    m_pin->setSecret(true);
    m_pin->setNumeric(true);
    m_pin->lineEdit()->setMaxLength(kMaxPinDigits);
    // setValidator does not take ownership, so the line edit is made the validator's parent.
    m_pin->lineEdit()->setValidator(new DigitsOnlyFormatter(m_pin->lineEdit()));
    m_pinEye = addEye(m_pin->lineEdit(), &m_state.showPin);
    column->addWidget(m_pin);

    auto* heading = new QLabel(trKey(u"waiters.permissions"_s));
    heading->setFont(activeTheme().font(14, QFont::Bold));
    column->addSpacing(4);
    column->addWidget(heading);
    column->addWidget(mutedText(trKey(u"waiters.permissionsHint"_s), 12));
    for (WaiterPermission permission : allWaiterPermissions()) {
        // "&" in a label is a mnemonic mark unless doubled.
        auto* box = new QCheckBox(waiterPermissionLabel(permission).replace(u'&', u"&&"_s));
        box->setObjectName(u"permission_"_s + waiterPermissionName(permission));
        // Set before the signal is connected, so that filling the box does not write back to the
        // state.
        box->setChecked(m_state.selectedPermissions.contains(permission));
        // Writes each change straight to the state, which is why readFields has no part for
        // permissions.
        connect(box, &QCheckBox::toggled, this,
            [this, permission](bool held) { m_state.setPermission(permission, held); });
        auto* row = new QVBoxLayout;
        row->setSpacing(0);
        row->addWidget(box);
        QLabel* hint = mutedText(waiterPermissionHint(permission), 12);
        hint->setIndent(26);
        row->addWidget(hint);
        column->addLayout(row);
        m_permissionBoxes.insert(permission, box);
    }

    reserveMessageSpace(1);
    addButtonRow(trKey(u"waiters.save"_s), trKey(u"waiters.cancel"_s));
    // Runs only while the controller exists.
    setSave(controller, [this] { return m_state.submit(*m_controller); });
    // Must come last: it needs m_pin and m_pinEye, and it gives the status label and the remove
    // button their first text.
    renderPinState();
}

// Copies the texts as typed into the state. When editing there is no password field, so the
// state's password is left as it was.
void WaiterFormDialog::readFields()
{
    m_state.fullName = m_fullName->text();
    m_state.username = m_username->text();
    m_state.phone = m_phone->text();
    if (m_password) {
        m_state.password = m_password->text();
    }
    m_state.pin = m_pin->text();
}

FieldErrors WaiterFormDialog::validate()
{
    // submit is handed only the controller and works from m_state, so the fields have to be read
    // here before a save.
    readFields();
    return m_state.validate();
}

// Redraws everything that depends on the PIN from m_state alone, so it can be called again after
// any change to the state. The field and its eye are enabled together.
void WaiterFormDialog::renderPinState()
{
    const bool inUse = m_state.pinFieldInUse();
    m_pin->lineEdit()->setEnabled(inUse);
    m_pinEye->setEnabled(inUse);
    m_pin->setLabel(m_state.pinLabel());
    m_pin->setHelper(m_state.pinHelper());
    if (m_pinStatus) {
        m_pinStatus->setText(m_state.pinStatusText());
        const WaiterFormState::PinStatus status = m_state.pinStatus();
        // The status is captured by value because the icon may ask for its colour again after this
        // method has returned.
        m_pinIcon->setColor([status](const AppTheme& theme) {
            switch (status) {
            case WaiterFormState::PinStatus::willBeRemoved:
                return theme.scheme.error;
            case WaiterFormState::PinStatus::isSet:
                return kPinSetColor;
            // Leaves the switch for the muted colour below, which also gives the lambda a result
            // on every path.
            case WaiterFormState::PinStatus::none:
                break;
            }
            return theme.scheme.onSurfaceVariant;
        });
    }
    if (m_removePin) {
        m_removePin->setText(m_state.removePinLabel());
        // Removing is shown in the error colour; taking the removal back in the brand colour.
        const QColor colour = m_state.removePin ? activeTheme().scheme.primary : activeTheme().scheme.error;
        m_removePin->setStyleSheet(
            u"QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }"_s.arg(
                cssColor(colour)));
    }
}

// Keeps no pointer to the dialog; from here on FormDialog::present handles it.
void WaiterFormDialog::open(WaitersController* controller, std::optional<Waiter> waiter, QWidget* parent)
{
    FormDialog::present(new WaiterFormDialog(controller, std::move(waiter), parent));
}

} // namespace zavod
