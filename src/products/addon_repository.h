#pragma once

#include "data/base_repository.h"
#include "products/addon.h"
#include "products/addon_group.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A group as the form asks for it to be saved.
struct AddonGroupInput {
    std::optional<QString> id; // none for a new group
    QString name; // trimmed by the save
    int minSelect = 0;
    int maxSelect = 0; // 0: no upper limit
    QList<AddonDraft> addons; // in order
    bool isActive = true;
};

// Add-on groups, their add-ons and the links of products to groups. A group is saved whole with
// its add-ons; neither groups nor add-ons are deleted here: an add-on left out of a save becomes
// inactive and a group is switched off. Readers for the till and the phone menu leave out
// inactive groups and add-ons and groups without an active add-on. The add-ons of several groups
// are read with one query. Cores run on the database thread (writes inside the caller's
// transaction: rows only); the async forms run one job, and a write then its audit entry (none for
// the links) and its products event. No state; every owner makes its own.
class AddonRepository : public BaseRepository {
public:
    static constexpr int kMaxAddons = 50;

    using BaseRepository::BaseRepository;

    // --- the checks of a save, before the database is touched ---
    // The input with the name and the add-on names trimmed. ValidationException for the first
    // fault: no name, limits (negative, or a maximum above 0 below the minimum), more than 50
    // add-ons, an add-on without a name, named twice (without regard to case) or with a negative
    // price, no active add-on, fewer active add-ons than the minimum.
    static AddonGroupInput validateGroup(const AddonGroupInput& input);

    // --- reads: database thread; an empty list of ids runs no query ---
    // Those of the products linked to an active group that has an active add-on.
    static QSet<QString> productIdsWithAddons(Connection& c, const QStringList& productIds);
    // By name; `search` (trimmed, "%" and "_" literal) is a part of the name. Each group with all
    // its add-ons.
    static PagedResult<AddonGroup> pageGroups(Connection& c, int pageSize, int page = 1,
        bool includeInactive = false, const std::optional<QString>& search = std::nullopt);
    // Each group's add-ons by position; groups without any have no entry.
    static QHash<QString, QList<Addon>> addonsByGroup(
        Connection& c, const QStringList& groupIds, bool activeOnly = false);
    // The product's active groups in link order, each with its active add-ons; groups without an
    // active add-on are left out.
    static QList<AddonGroup> groupsForProduct(Connection& c, const QString& productId);
    // The linked group ids in link order, active and inactive groups alike.
    static QStringList groupIdsForProduct(Connection& c, const QString& productId);
    // With all its add-ons.
    static std::optional<AddonGroup> getGroup(Connection& c, const QString& id);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Validates, then inserts or updates the group (a new id when none is given) and its add-ons
    // in order; the group's add-ons left out become inactive. ValidationException "nameTaken" when
    // another group holds the name in any letter case. Returns the stored group with all its add-ons.
    static AddonGroup saveGroup(Connection& tx, AddonGroupInput input, const Actor& actor, QString now);
    // NotFoundException for a missing group.
    static void setGroupActive(
        Connection& tx, const QString& id, bool active, const Actor& actor, QString now);
    // Replaces the product's links: positions 0, 1, 2 … over the distinct ids in the given order;
    // an empty list removes every link.
    static void setGroupsForProduct(Connection& tx, const QString& productId, const QStringList& groupIds,
        const Actor& actor, QString now);

    // --- the same as jobs ---
    QCoro::Task<QSet<QString>> productIdsWithAddons(QStringList productIds) const;
    QCoro::Task<PagedResult<AddonGroup>> pageGroups(int pageSize, int page = 1, bool includeInactive = false,
        std::optional<QString> search = std::nullopt) const;
    QCoro::Task<QHash<QString, QList<Addon>>> addonsByGroup(
        QStringList groupIds, bool activeOnly = false) const;
    QCoro::Task<QList<AddonGroup>> groupsForProduct(QString productId) const;
    QCoro::Task<QStringList> groupIdsForProduct(QString productId) const;
    QCoro::Task<std::optional<AddonGroup>> getGroup(QString id) const;
    // Validates first (a fault touches nothing), then saves in one transaction, writes the audit
    // entry "addon_group.save" and announces products.
    QCoro::Task<AddonGroup> saveGroup(AddonGroupInput input) const;
    // Audit "addon_group.reactivate" or "addon_group.deactivate", then products "addon_group.active".
    QCoro::Task<> setGroupActive(QString id, bool active) const;
    // No audit entry; products "product.addons".
    QCoro::Task<> setGroupsForProduct(QString productId, QStringList groupIds) const;
};

} // namespace zavod
