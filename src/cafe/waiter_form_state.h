#pragma once

#include "cafe/waiter.h"
#include "cafe/waiter_permission.h"
#include "core/field_errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class WaitersController;

// What the waiter form holds while it is open, and what it derives from it: the PIN states (set,
// change, remove, undo), the labels and helpers that follow them, the field checks and what a
// save hands to the controller. The texts are kept as typed.
class WaiterFormState {
public:
    // Field names of the checks.
    static inline const QString kFullName = QStringLiteral("fullName");
    static inline const QString kUsername = QStringLiteral("username");
    static inline const QString kPhone = QStringLiteral("phone");
    static inline const QString kPassword = QStringLiteral("password");
    static inline const QString kPin = QStringLiteral("pin");

    enum class PinStatus { willBeRemoved, isSet, none };

    // Nothing for a new waiter, who starts with every permission.
    explicit WaiterFormState(std::optional<Waiter> waiter = std::nullopt);

    const std::optional<Waiter>& waiter() const { return m_waiter; }
    bool isNew() const { return !m_waiter.has_value(); }
    // An existing waiter whose PIN is set.
    bool hasPin() const;
    // An existing waiter that is not active.
    bool isDisabled() const;
    // Neither to be removed nor on a disabled account.
    bool pinFieldInUse() const;

    QString title() const;
    QString pinLabel() const;
    QString pinHelper() const;
    PinStatus pinStatus() const;
    QString pinStatusText() const;
    // The remove button is offered for a waiter with a PIN; it reads "Undo" while the removal is
    // pending.
    bool offersRemovePin() const { return hasPin(); }
    QString removePinLabel() const;
    // Marks the PIN for removal (emptying the typed PIN) or takes the mark back.
    void toggleRemovePin();
    void setPermission(WaiterPermission permission, bool held);

    FieldErrors validate() const;
    // For a new waiter only.
    std::optional<QString> passwordToSend() const;
    // The PIN as typed while the PIN field is in use.
    std::optional<QString> pinToSend() const;
    // The checks passed: `WaitersController::saveWaiter` with the values; true when it saved.
    QCoro::Task<bool> submit(WaitersController& controller) const;

    QString fullName;
    QString username;
    QString phone;
    QString password;
    QString pin;
    bool showPassword = false;
    bool showPin = false;
    bool removePin = false;
    WaiterPermissions selectedPermissions;

private:
    std::optional<Waiter> m_waiter;
};

// The check of a new waiter password: fewer than 4 characters as typed (blanks count) gives
// "waiters.error.passwordShort".
std::optional<QString> waiterPasswordError(const QString& password);

} // namespace zavod
