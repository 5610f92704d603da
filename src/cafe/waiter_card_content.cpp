/*
 * Builds the texts of a waiter card and of the line with the server addresses, ready to be shown.
 * A waiter, its order counts and its number of online devices go in, and flags, labels, tooltips
 * and menu entries come out, with small helpers for the initials, the permission labels and the
 * last sign-in. Nothing is kept between calls, and the labels are looked up with trKey at the time
 * of the call, so a card built earlier keeps the texts it was given then.
 */
#include "cafe/waiter_card_content.h"

#include "core/formatting.h"
#include "core/translations.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Keeps the two initials from joining into one shape in cursive scripts such as Arabic.
constexpr QChar kZeroWidthNonJoiner(0x200C);

QString firstGrapheme(const QString& word)
{
    // One visible character can take several QChars, such as a letter with a combining mark, so
    // the cut is made at a grapheme boundary. Without a further boundary toNextBoundary gives -1,
    // and left(1) covers that case.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? word.left(end) : word.left(1);
}

QString withN(const QString& key, int n)
{
    return trKey(key, {{u"n"_s, QString::number(n)}});
}

QString lastSignInText(const Waiter& waiter)
{
    if (!waiter.lastLoginAt) {
        return trKey(u"waiters.neverSignedIn"_s);
    }
    return trKey(
        u"waiters.lastSignIn"_s, {{u"time"_s, formatDateTime12h(waiter.lastLoginAt->toLocalTime())}});
}

} // namespace

QString waiterInitials(const QString& fullName)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = fullName.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return u"?"_s;
    }
    QStringList letters;
    // Words after the second are ignored, and a single word gives a single letter: "anna maria
    // lopez" becomes A and M.
    for (const QString& word : words.mid(0, 2)) {
        letters.append(firstGrapheme(word).toUpper());
    }
    return letters.join(kZeroWidthNonJoiner);
}

QString waiterPermissionLabel(WaiterPermission permission)
{
    // The stored permission name ends the translation key, as in "waiters.perm.open_table", so
    // changing a stored name changes the keys as well.
    return trKey(u"waiters.perm."_s + waiterPermissionName(permission));
}

QString waiterPermissionHint(WaiterPermission permission)
{
    return trKey(u"waiters.permHint."_s + waiterPermissionName(permission));
}

QString waiterServerStripText(const QStringList& addressTexts)
{
    if (addressTexts.isEmpty()) {
        return trKey(u"waiters.connectInfoNoServer"_s);
    }
    return trKey(u"waiters.connectInfo"_s, {{u"address"_s, addressTexts.join(u"   \u00B7   "_s)}});
}

WaiterCardContent waiterCardContent(const Waiter& waiter, const WaiterOrderCounts& counts, int onlineCount)
{
    WaiterCardContent card;
    card.initials = waiterInitials(waiter.fullName);
    card.fullName = waiter.fullName;
    card.username = u"@"_s + waiter.username;
    card.disabled = !waiter.isActive;
    card.online = onlineCount >= 1;
    card.hasPin = waiter.hasPin;
    card.tablesNow = withN(u"waiters.tablesNow"_s, counts.tablesNow);
    card.ordersToday = withN(u"waiters.ordersToday"_s, counts.ordersToday);
    if (card.online) {
        card.presence = withN(u"waiters.onlineNow"_s, onlineCount);
    } else {
        card.presence = trKey(u"waiters.offline"_s);
        card.presenceTooltip = lastSignInText(waiter);
    }

    const QList<WaiterPermission>& all = allWaiterPermissions();
    QStringList missing;
    for (WaiterPermission permission : all) {
        if (!waiter.can(permission)) {
            missing.append(u"\u2022 "_s + waiterPermissionLabel(permission));
        }
    }
    card.allPermissions = missing.isEmpty();
    if (card.allPermissions) {
        card.permissionChip = trKey(u"waiters.permsAll"_s);
    } else {
        // Counted before the heading is prepended below, while the list holds permissions only:
        // two missing out of seven gives 5 of 7.
        const int held = static_cast<int>(all.size() - missing.size());
        card.permissionChip = trKey(u"waiters.permsSome"_s,
            {{u"n"_s, QString::number(held)}, {u"total"_s, QString::number(all.size())}});
        missing.prepend(trKey(u"waiters.permsMissing"_s));
        card.permissionTooltip = missing.join(u'\n');
    }

    card.actions = {
        {u"edit"_s, trKey(u"waiters.edit"_s)},
        {u"password"_s, trKey(u"waiters.resetPassword"_s)},
        {u"signout"_s, trKey(u"waiters.signOutDevices"_s)},
    };
    if (waiter.isActive) {
        card.actions.append({u"disable"_s, trKey(u"waiters.disable"_s)});
    } else {
        card.actions.append({u"enable"_s, trKey(u"waiters.enable"_s)});
    }
    return card;
}

} // namespace zavod
