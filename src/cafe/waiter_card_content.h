#pragma once

#include "cafe/waiter.h"
#include "cafe/waiter_permission.h"
#include "cafe/waiter_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zavod {

// One entry of a waiter card's menu: its key for `WaitersController::onCardAction` and its label.
struct WaiterCardAction {
    QString key;
    QString label;

    bool operator==(const WaiterCardAction&) const = default;
};

// Everything a waiter card shows, in the current language.
struct WaiterCardContent {
    QString initials;
    QString fullName;
    QString username; // with its "@"
    bool disabled = false;
    bool online = false;
    bool hasPin = false;
    QString tablesNow;
    QString ordersToday;
    // "n device(s) online" or "Offline", and the tooltip of "Offline".
    QString presence;
    QString presenceTooltip;
    bool allPermissions = false;
    QString permissionChip;
    QString permissionTooltip; // empty with every permission
    QList<WaiterCardAction> actions;
};

WaiterCardContent waiterCardContent(const Waiter& waiter, const WaiterOrderCounts& counts, int onlineCount);

// The first grapheme of each of the first two words, upper-cased, joined by a zero-width
// non-joiner; "?" for a name without words.
QString waiterInitials(const QString& fullName);
QString waiterPermissionLabel(WaiterPermission permission);
QString waiterPermissionHint(WaiterPermission permission);
// The line above the list that tells how phones reach the till; `addressTexts` as
// `serverAddressTexts` gives them.
QString waiterServerStripText(const QStringList& addressTexts);

} // namespace zavod
