/*
 * Edits the add-on groups attached to a product in memory. setLoaded stores both lists and
 * remembers the attached ids as a baseline; the other changes work on the lists and emit `changed`
 * after the lists are updated, so listeners read the new state. At saving time idsToSave compares
 * the current ids with that baseline. Groups are matched by id throughout, not by their other
 * fields.
 */
#include "products/product_addon_links.h"

#include <algorithm>

namespace zavod {

namespace {

QStringList idsOf(const QList<AddonGroup>& groups)
{
    QStringList ids;
    ids.reserve(groups.size());
    for (const AddonGroup& group : groups) {
        ids << group.id;
    }
    return ids;
}

} // namespace

void ProductAddonLinks::setLoaded(QList<AddonGroup> all, QList<AddonGroup> attached)
{
    m_all = std::move(all);
    m_attached = std::move(attached);
    // Taken from the member, as the parameter was moved from above. Later edits do not touch this
    // baseline, so undoing a change by hand leaves nothing to save.
    m_loadedIds = idsOf(m_attached);
    m_loaded = true;
    Q_EMIT changed();
}

void ProductAddonLinks::attachGroup(const AddonGroup& group)
{
    if (attachedIds().contains(group.id)) {
        return;
    }
    m_attached.append(group);
    Q_EMIT changed();
}

void ProductAddonLinks::moveGroup(const QString& groupId, int step)
{
    const int from = int(attachedIds().indexOf(groupId));
    const int to = from + step;
    // An unknown id gives index -1, which needs its own test: with a step of +1 the target would
    // be 0 and look valid. Moving the first group up gives -1 and is refused too.
    if (from < 0 || to < 0 || to >= m_attached.size() || to == from) {
        return;
    }
    m_attached.move(from, to);
    Q_EMIT changed();
}

void ProductAddonLinks::removeGroup(const QString& groupId)
{
    // Emits only when something was removed, so an unknown id causes no needless update.
    if (m_attached.removeIf([&](const AddonGroup& group) { return group.id == groupId; }) > 0) {
        Q_EMIT changed();
    }
}

void ProductAddonLinks::attachCreatedGroup(const AddonGroup& group)
{
    // Any older copy is dropped first, so the group is not offered twice, and one that is now
    // inactive is no longer offered at all.
    m_all.removeIf([&](const AddonGroup& each) { return each.id == group.id; });
    if (group.isActive) {
        m_all.append(group);
    }
    const auto found = std::find_if(
        m_attached.begin(), m_attached.end(), [&](const AddonGroup& each) { return each.id == group.id; });
    // Replacing in place keeps the group's position in the link order.
    if (found != m_attached.end()) {
        *found = group;
    } else {
        m_attached.append(group);
    }
    Q_EMIT changed();
}

QList<AddonGroup> ProductAddonLinks::attachableGroups() const
{
    const QStringList attached = attachedIds();
    QList<AddonGroup> offered;
    for (const AddonGroup& group : m_all) {
        if (!attached.contains(group.id)) {
            offered.append(group);
        }
    }
    return offered;
}

QStringList ProductAddonLinks::attachedIds() const
{
    return idsOf(m_attached);
}

std::optional<QStringList> ProductAddonLinks::idsToSave(bool editing) const
{
    if (!m_loaded) {
        return std::nullopt;
    }
    const QStringList ids = attachedIds();
    // For a stored product the order matters: loaded a, b and now b, a is a change. Removing every
    // group returns an empty list, which differs from none: it tells the save to write no links,
    // while none leaves the stored ones as they are.
    if (editing ? ids == m_loadedIds : ids.isEmpty()) {
        return std::nullopt;
    }
    return ids;
}

} // namespace zavod
