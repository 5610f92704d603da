/*
 * Stores add-on groups, their add-ons and their links to products. The static functions take a
 * Connection and do the SQL, so a caller can combine them in its own transaction; the const
 * coroutines of the same names run them through `db().run` for reads, or through `write` with the
 * current actor and a WriteNotice for changes. Saving a group cleans and checks the input, updates
 * or inserts the group, matches its add-ons by id and reads the result back. Add-ons dropped from
 * a group are deactivated, not deleted, whereas a product's links are removed and written anew.
 */
#include "products/addon_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/validators.h"
#include "users/current_actor.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Some queries spell these table names out in their SQL text, so a renamed table must be changed
// there too.
const QString kGroups = u"addon_groups"_s;
const QString kAddons = u"addons"_s;
const QString kLinks = u"product_addon_groups"_s;

// Ends the current check by throwing, so the code after a call can rely on the rule being met.
// `params` fill the @ marks of the text.
[[noreturn]] void refuse(const QString& key, const QString& english, const TrParams& params = {})
{
    throw ValidationException(trWithFallback(key, english, params));
}

// One mark for each value of an IN list: 3 gives "?,?,?". It pairs with `argsOf` over the same
// list. Zero gives an empty string, so callers return early when they have no ids.
QString placeholders(qsizetype n)
{
    QStringList marks;
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        marks << u"?"_s;
    }
    return marks.join(u',');
}

SqlArgs argsOf(const QStringList& ids)
{
    SqlArgs args;
    args.reserve(ids.size());
    for (const QString& id : ids) {
        args << id;
    }
    return args;
}

int activeCount(const QList<AddonDraft>& addons)
{
    return static_cast<int>(
        std::count_if(addons.cbegin(), addons.cend(), [](const AddonDraft& a) { return a.isActive; }));
}

// A group without an entry in the hash gets an empty list.
QList<AddonGroup> withAddons(QList<AddonGroup> groups, const QHash<QString, QList<Addon>>& addons)
{
    for (AddonGroup& group : groups) {
        group.addons = addons.value(group.id);
    }
    return groups;
}

} // namespace

// Returns a cleaned copy with trimmed names, or throws at the first rule broken, so only one
// problem is reported at a time.
AddonGroupInput AddonRepository::validateGroup(const AddonGroupInput& input)
{
    AddonGroupInput out = input;
    out.name = input.name.trimmed();
    if (out.name.isEmpty()) {
        refuse(u"addons.error.name"_s, u"The add-on group needs a name."_s);
    }
    // A maximum of 0 skips the comparison and so sets no upper limit: 2 and 0 pass, 3 and 2 are
    // refused.
    if (input.minSelect < 0 || input.maxSelect < 0
        || (input.maxSelect > 0 && input.maxSelect < input.minSelect)) {
        refuse(u"addons.error.minMax"_s, u"The minimum cannot be greater than the maximum."_s);
    }
    if (input.addons.size() > kMaxAddons) {
        refuse(u"addons.error.tooManyOptions"_s, u"An add-on group can have at most @max add-ons."_s,
            {{u"max"_s, QString::number(kMaxAddons)}});
    }
    QSet<QString> names;
    out.addons.clear();
    out.addons.reserve(input.addons.size());
    for (const AddonDraft& addon : input.addons) {
        const QString name = addon.name.trimmed();
        if (name.isEmpty()) {
            refuse(u"addons.error.optionName"_s, u"Every add-on needs a name."_s);
        }
        // Names are compared without letter case, inactive add-ons included: "Cheese" and " cheese
        // " clash. The stored name keeps its case as typed.
        const QString key = name.toLower();
        if (names.contains(key)) {
            refuse(u"addons.error.duplicateOption"_s, u"Add-on \"@name\" is listed twice."_s,
                {{u"name"_s, name}});
        }
        names.insert(key);
        if (addon.price < 0) {
            refuse(u"addons.error.negativePrice"_s, u"Add-on \"@name\" has a negative price."_s,
                {{u"name"_s, name}});
        }
        // Bounded like every amount, so that a line's add-ons cannot add up past 64 bits.
        requireMoneyInRange(addon.price, u"The price of \""_s + name + u'"');
        requireMaxLength(name, kMaxNameLength, u"name"_s);
        AddonDraft cleaned = addon;
        cleaned.name = name;
        out.addons << cleaned;
    }
    // Counted on the cleaned list. At least one active add-on is needed even when the minimum is 0
    // or the group itself is inactive.
    const int active = activeCount(out.addons);
    if (active == 0) {
        refuse(u"addons.error.noOptions"_s, u"Add at least one active add-on."_s);
    }
    // A minimum of 3 with 2 active add-ons could never be met by a customer. The maximum is not
    // held against the count: 5 with 2 active add-ons passes.
    if (active < input.minSelect) {
        refuse(u"addons.error.minTooHigh"_s,
            u"The group requires @min choices but has only @count active add-ons."_s,
            {{u"min"_s, QString::number(input.minSelect)}, {u"count"_s, QString::number(active)}});
    }
    return out;
}

// Gives the products that have something to choose: a linked active group with at least one active
// add-on. This is the same rule by which `groupsForProduct` keeps a group, so the two must change
// together.
QSet<QString> AddonRepository::productIdsWithAddons(Connection& c, const QStringList& productIds)
{
    QSet<QString> out;
    if (productIds.isEmpty()) {
        return out;
    }
    Result result = c.select(u"SELECT DISTINCT l.product_id AS product_id FROM product_addon_groups l "
                             "JOIN addon_groups g ON g.id = l.group_id AND g.is_active = 1 "
                             "WHERE l.product_id IN ("_s
            + placeholders(productIds.size())
            + u") AND EXISTS (SELECT 1 FROM addons a WHERE a.group_id = g.id AND a.is_active = 1)"_s,
        argsOf(productIds));
    const int id = result.column(u"product_id");
    while (result.next()) {
        out.insert(result.row().text(id));
    }
    return out;
}

PagedResult<AddonGroup> AddonRepository::pageGroups(
    Connection& c, int pageSize, int page, bool includeInactive, const std::optional<QString>& search)
{
    QStringList conditions;
    SqlArgs args;
    if (!includeInactive) {
        conditions << u"is_active = 1"_s;
    }
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        // The typed text is escaped so that % and _ in it match as plain characters; only the
        // outer % signs are wildcards.
        conditions << u"name LIKE ? ESCAPE '\\'"_s;
        args << u"%"_s + escapeLike(text) + u"%"_s;
    }
    PagedResult<AddonGroup> result
        = listPage<AddonGroup>(c, kGroups, joinConditions(conditions), args, u"name ASC"_s, page, pageSize);
    // The add-ons of the whole page are read with one query instead of one per group. Inactive
    // add-ons are included, even when inactive groups are left out.
    QStringList ids;
    ids.reserve(result.items.size());
    for (const AddonGroup& group : std::as_const(result.items)) {
        ids << group.id;
    }
    result.items = withAddons(std::move(result.items), addonsByGroup(c, ids, false));
    return result;
}

QHash<QString, QList<Addon>> AddonRepository::addonsByGroup(
    Connection& c, const QStringList& groupIds, bool activeOnly)
{
    QHash<QString, QList<Addon>> out;
    if (groupIds.isEmpty()) {
        return out;
    }
    QueryOptions options;
    options.where = u"group_id IN ("_s + placeholders(groupIds.size())
        + (activeOnly ? u") AND is_active = 1"_s : u")"_s);
    options.args = argsOf(groupIds);
    options.orderBy = u"position ASC"_s;
    // Rows of different groups may be mixed, but they come by position, so appending keeps each
    // group's own order: A0, B0, A1 gives A the list 0, 1. A group without matching add-ons gets
    // no key.
    for (const Addon& addon : c.selectFrom(kAddons, options).all<Addon, RecordReader<Addon>>()) {
        out[addon.groupId].append(addon);
    }
    return out;
}

// What a product offers for choice: active groups in link order, equal positions by name, with
// their active add-ons only.
QList<AddonGroup> AddonRepository::groupsForProduct(Connection& c, const QString& productId)
{
    const QList<AddonGroup> linked
        = c.select(u"SELECT g.* FROM product_addon_groups l JOIN addon_groups g ON g.id = l.group_id "
                   "WHERE l.product_id = ? AND g.is_active = 1 ORDER BY l.position ASC, g.name ASC"_s,
               {productId})
              .all<AddonGroup, RecordReader<AddonGroup>>();
    QStringList ids;
    ids.reserve(linked.size());
    for (const AddonGroup& group : linked) {
        ids << group.id;
    }
    const QHash<QString, QList<Addon>> addons = addonsByGroup(c, ids, true);
    QList<AddonGroup> out;
    for (AddonGroup group : linked) {
        group.addons = addons.value(group.id);
        // A group whose add-ons are all inactive leaves nothing to choose, so it is dropped.
        if (!group.addons.isEmpty()) {
            out << std::move(group);
        }
    }
    return out;
}

// Reads the link table alone, so ids of inactive groups are returned as well, in contrast to
// `groupsForProduct`.
QStringList AddonRepository::groupIdsForProduct(Connection& c, const QString& productId)
{
    QueryOptions options;
    options.columns = {u"group_id"_s};
    options.where = u"product_id = ?"_s;
    options.args = {productId};
    options.orderBy = u"position ASC"_s;
    Result result = c.selectFrom(kLinks, options);
    const int id = result.column(u"group_id");
    QStringList out;
    while (result.next()) {
        out << result.row().text(id);
    }
    return out;
}

// Activity is not filtered: an inactive group is found too and comes with its inactive add-ons.
std::optional<AddonGroup> AddonRepository::getGroup(Connection& c, const QString& id)
{
    std::optional<AddonGroup> group = findById<AddonGroup>(c, kGroups, id);
    if (group) {
        group->addons = addonsByGroup(c, {id}, false).value(id);
    }
    return group;
}

AddonGroup AddonRepository::saveGroup(
    Connection& tx, AddonGroupInput input, const Actor& /*actor*/, QString now)
{
    // Checked here as well, because a caller with its own transaction does not pass through the
    // coroutine. Input that was already cleaned comes out unchanged.
    const AddonGroupInput group = validateGroup(input);
    const QString id = group.id.value_or(newId());

    {
        // Looks for another group with this name, inactive ones included. Finding the group itself
        // is fine, so changing "Sauces" to "sauces" is allowed. The block also ends the query
        // before the writes begin.
        QueryOptions holder;
        holder.columns = {u"id"_s};
        holder.where = u"name = ?"_s; // the column's collation ignores letter case
        holder.args = {group.name};
        holder.limit = 1;
        Result result = tx.selectFrom(kGroups, holder);
        const int column = result.column(u"id");
        if (result.next() && result.row().text(column) != id) {
            refuse(u"addons.error.nameTaken"_s, u"An add-on group named \"@name\" already exists."_s,
                {{u"name"_s, group.name}});
        }
    }

    QVariantMap values{{u"name"_s, group.name}, {u"min_select"_s, group.minSelect},
        {u"max_select"_s, group.maxSelect}, {u"is_active"_s, group.isActive ? 1 : 0}, {u"updated_at"_s, now}};
    // No updated row means the group is not stored yet, whether its id was just made or came with
    // the input. Only then are the id and `created_at` added, so an update leaves the creation
    // time alone.
    if (tx.update(kGroups, values, u"id = ?"_s, {id}) == 0) {
        values.insert(u"id"_s, id);
        values.insert(u"created_at"_s, now);
        insert(tx, kGroups, values);
    }

    // The add-ons stored for this group before the save; they decide below between update, insert
    // and deactivation.
    QSet<QString> existing;
    {
        QueryOptions own;
        own.columns = {u"id"_s};
        own.where = u"group_id = ?"_s;
        own.args = {id};
        Result result = tx.selectFrom(kAddons, own);
        const int column = result.column(u"id");
        while (result.next()) {
            existing.insert(result.row().text(column));
        }
    }
    QSet<QString> kept;
    for (qsizetype i = 0; i < group.addons.size(); ++i) {
        const AddonDraft& addon = group.addons[i];
        // The place in the list becomes the position, so the order of the input is the order shown
        // later.
        QVariantMap row{{u"name"_s, addon.name}, {u"price"_s, addon.price},
            {u"is_active"_s, addon.isActive ? 1 : 0}, {u"position"_s, static_cast<int>(i)},
            {u"updated_at"_s, now}};
        // An id counts only if it belongs to this group. A draft with an unknown id, or one from
        // another group, is stored as a new add-on under a new id.
        if (addon.id && existing.contains(*addon.id)) {
            updateById(tx, kAddons, *addon.id, row);
            kept.insert(*addon.id);
            continue;
        }
        row.insert(u"id"_s, newId());
        row.insert(u"group_id"_s, id);
        row.insert(u"created_at"_s, now);
        insert(tx, kAddons, row);
    }
    // Stored add-ons missing from the input stay as inactive rows. With A, B and C stored and A
    // and C saved, B is switched off and is still part of the group returned below.
    for (const QString& addonId : std::as_const(existing)) {
        if (!kept.contains(addonId)) {
            updateById(tx, kAddons, addonId, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
        }
    }
    // The row was updated or inserted above in the same transaction, so the group is found and the
    // optional holds a value.
    return *getGroup(tx, id);
}

void AddonRepository::setGroupActive(
    Connection& tx, const QString& id, bool active, const Actor& /*actor*/, QString now)
{
    // Only the group's own flag changes. Its add-ons and product links stay as they are, so
    // reactivating brings the group back with them.
    updateById(tx, kGroups, id, {{u"is_active"_s, active ? 1 : 0}, {u"updated_at"_s, now}});
}

void AddonRepository::setGroupsForProduct(Connection& tx, const QString& productId,
    const QStringList& groupIds, const Actor& /*actor*/, QString /*now*/)
{
    // The old links go first and the new list replaces them whole; an empty list leaves the
    // product without groups. Both steps need the same transaction, or a failed insert would lose
    // the old links.
    tx.remove(kLinks, u"product_id = ?"_s, {productId});
    QSet<QString> seen;
    int position = 0;
    for (const QString& groupId : groupIds) {
        // A repeated id keeps its first place and takes up no position: A, B, A, C is stored as A
        // 0, B 1, C 2.
        if (seen.contains(groupId)) {
            continue;
        }
        seen.insert(groupId);
        insert(tx, kLinks,
            {{u"product_id"_s, productId}, {u"group_id"_s, groupId}, {u"position"_s, position++}});
    }
}

QCoro::Task<QSet<QString>> AddonRepository::productIdsWithAddons(QStringList productIds) const
{
    // With no ids the answer is known, so the database is not asked.
    if (productIds.isEmpty()) {
        co_return {};
    }
    // Passing the Connection selects the static overload. The ids are captured by value, so the
    // work does not depend on this frame's variables.
    co_return co_await db().run([productIds](Connection& c) { return productIdsWithAddons(c, productIds); });
}

QCoro::Task<PagedResult<AddonGroup>> AddonRepository::pageGroups(
    int pageSize, int page, bool includeInactive, std::optional<QString> search) const
{
    co_return co_await db().run([pageSize, page, includeInactive, search](Connection& c) {
        return pageGroups(c, pageSize, page, includeInactive, search);
    });
}

QCoro::Task<QHash<QString, QList<Addon>>> AddonRepository::addonsByGroup(
    QStringList groupIds, bool activeOnly) const
{
    if (groupIds.isEmpty()) {
        co_return {};
    }
    co_return co_await db().run(
        [groupIds, activeOnly](Connection& c) { return addonsByGroup(c, groupIds, activeOnly); });
}

QCoro::Task<QList<AddonGroup>> AddonRepository::groupsForProduct(QString productId) const
{
    co_return co_await db().run([productId](Connection& c) { return groupsForProduct(c, productId); });
}

QCoro::Task<QStringList> AddonRepository::groupIdsForProduct(QString productId) const
{
    co_return co_await db().run([productId](Connection& c) { return groupIdsForProduct(c, productId); });
}

QCoro::Task<std::optional<AddonGroup>> AddonRepository::getGroup(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getGroup(c, id); });
}

QCoro::Task<AddonGroup> AddonRepository::saveGroup(AddonGroupInput input) const
{
    // The checks and the new id come first: a refused group never reaches the database.
    AddonGroupInput group = validateGroup(input);
    // With the id fixed before the write, the static function uses it instead of making its own.
    if (!group.id) {
        group.id = newId();
    }
    // Counted from the checked input for the notice text, since the stored group may also hold
    // add-ons that this save switches off.
    const int active = activeCount(group.addons);
    co_return co_await write(
        currentActor(),
        [group](Connection& tx, const Actor& actor, const QString& now) {
            return saveGroup(tx, group, actor, now);
        },
        [active](const AddonGroup& stored) {
            const QString action = u"addon_group.save"_s;
            return WriteNotice{action,
                u"Add-on group \""_s + stored.name + u"\" saved ("_s + QString::number(active)
                    + u" active add-on(s))"_s,
                u"addon_group"_s, stored.id, {{DataDomain::products, action, stored.id}}};
        });
}

QCoro::Task<> AddonRepository::setGroupActive(QString id, bool active) const
{
    co_await write(
        currentActor(),
        [id, active](Connection& tx, const Actor& actor, const QString& now) {
            setGroupActive(tx, id, active, actor, now);
        },
        [id, active] {
            // The action and the text depend on the direction, while the change entry has one name
            // for both and identifies the group by its id.
            return WriteNotice{active ? u"addon_group.reactivate"_s : u"addon_group.deactivate"_s,
                u"Add-on group "_s + (active ? u"reactivated"_s : u"deactivated"_s), u"addon_group"_s, id,
                {{DataDomain::products, u"addon_group.active"_s, id}}};
        });
}

QCoro::Task<> AddonRepository::setGroupsForProduct(QString productId, QStringList groupIds) const
{
    co_await write(
        currentActor(),
        [productId, groupIds](Connection& tx, const Actor& actor, const QString& now) {
            setGroupsForProduct(tx, productId, groupIds, actor, now);
        },
        [productId] {
            // The text fields are left empty; the notice carries just a change entry for the
            // product whose links were replaced.
            return WriteNotice{
                {}, {}, {}, std::nullopt, {{DataDomain::products, u"product.addons"_s, productId}}};
        });
}

} // namespace zavod
