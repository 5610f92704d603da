/*
 * Keeps what is typed into the waiter form and derives labels, checks and the values to save from
 * it. The waiter given at construction decides between editing and creating, and it is not changed
 * afterwards; the public fields carry the edits. The mark for removing the PIN and the active
 * state of the account together decide whether the typed PIN counts. submit does not run validate
 * itself, so the caller has to do that first.
 */
#include "cafe/waiter_form_state.h"

#include "cafe/waiter_rules.h"
#include "cafe/waiters_controller.h"
#include "core/translations.h"
#include "core/validators.h"

#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

WaiterFormState::WaiterFormState(std::optional<Waiter> waiter)
    : m_waiter(std::move(waiter))
{
    // password and pin start empty in both cases, so an empty pin on an existing waiter does not
    // mean that no PIN is set.
    if (m_waiter) {
        fullName = m_waiter->fullName;
        username = m_waiter->username;
        phone = m_waiter->phone.value_or(QString());
        selectedPermissions = m_waiter->permissions;
    } else {
        const QList<WaiterPermission>& all = allWaiterPermissions();
        selectedPermissions = WaiterPermissions(all.begin(), all.end());
    }
}

bool WaiterFormState::hasPin() const
{
    return m_waiter && m_waiter->hasPin;
}

bool WaiterFormState::isDisabled() const
{
    return m_waiter && !m_waiter->isActive;
}

bool WaiterFormState::pinFieldInUse() const
{
    // Both validate and pinToSend ask this, so a PIN that will not be sent cannot block the save.
    return !removePin && !isDisabled();
}

QString WaiterFormState::title() const
{
    return trKey(isNew() ? u"waiters.newWaiter"_s : u"waiters.editWaiter"_s);
}

QString WaiterFormState::pinLabel() const
{
    return trKey(hasPin() ? u"waiters.newPin"_s : u"waiters.pin"_s);
}

QString WaiterFormState::pinHelper() const
{
    if (isDisabled()) {
        return trKey(u"waiters.error.pinInactive"_s);
    }
    return trKey(hasPin() ? u"waiters.newPinHelper"_s : u"waiters.pinHelper"_s);
}

WaiterFormState::PinStatus WaiterFormState::pinStatus() const
{
    // Tested first because hasPin still answers from the unchanged m_waiter while the removal is
    // pending.
    if (removePin) {
        return PinStatus::willBeRemoved;
    }
    return hasPin() ? PinStatus::isSet : PinStatus::none;
}

QString WaiterFormState::pinStatusText() const
{
    switch (pinStatus()) {
    case PinStatus::willBeRemoved:
        return trKey(u"waiters.pinWillBeRemoved"_s);
    case PinStatus::isSet:
        return trKey(u"waiters.pinIsSet"_s);
    case PinStatus::none:
        break;
    }
    return trKey(u"waiters.noPin"_s);
}

QString WaiterFormState::removePinLabel() const
{
    return trKey(removePin ? u"waiters.undo"_s : u"waiters.removePin"_s);
}

void WaiterFormState::toggleRemovePin()
{
    if (removePin) {
        // Undo does not bring back the PIN text that was cleared when the mark was set.
        removePin = false;
        return;
    }
    removePin = true;
    pin.clear();
}

void WaiterFormState::setPermission(WaiterPermission permission, bool held)
{
    if (held) {
        selectedPermissions.insert(permission);
    } else {
        selectedPermissions.remove(permission);
    }
}

FieldErrors WaiterFormState::validate() const
{
    FieldErrors errors;
    errors.set(kFullName,
        fullName.trimmed().isEmpty() ? std::optional(trKey(u"waiters.error.nameRequired"_s)) : std::nullopt);
    errors.set(kUsername,
        username.trimmed().isEmpty() ? std::optional(trKey(u"waiters.error.usernameRequired"_s))
                                     : validateUsernameField(username));
    errors.set(kPhone, validatePhone(phone));
    if (isNew()) {
        errors.set(kPassword, waiterPasswordError(password));
    }
    // The PIN is optional: an empty one passes, and only typed text has to meet the format.
    if (pinFieldInUse() && !pin.isEmpty()) {
        errors.set(kPin,
            isValidPin(pin) ? std::nullopt
                            : std::optional(trKey(u"waiters.error.pinFormat"_s,
                                {{u"min"_s, QString::number(kMinPinDigits)},
                                    {u"max"_s, QString::number(kMaxPinDigits)}})));
    }
    return errors;
}

std::optional<QString> WaiterFormState::passwordToSend() const
{
    return isNew() ? std::optional(password) : std::nullopt;
}

std::optional<QString> WaiterFormState::pinToSend() const
{
    // Nothing and an empty text differ here: nothing means the field is out of use, an empty text
    // means it was in use and left blank.
    return pinFieldInUse() ? std::optional(pin) : std::nullopt;
}

QCoro::Task<bool> WaiterFormState::submit(WaitersController& controller) const
{
    // Names and phone go out trimmed, password and PIN exactly as typed, which matches the checks
    // made on them.
    return controller.saveWaiter(m_waiter, fullName.trimmed(), passwordToSend(), selectedPermissions,
        phone.trimmed(), pinToSend(), removePin, username.trimmed());
}

std::optional<QString> waiterPasswordError(const QString& password)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (password.size() >= kMinWaiterPasswordLength) {
        return std::nullopt;
    }
    return trKey(u"waiters.error.passwordShort"_s, {{u"min"_s, QString::number(kMinWaiterPasswordLength)}});
}

} // namespace zavod
