#pragma once

#include "products/addon_group.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// The add-on groups of the product form: those it offers (active, by name) and those linked to
// the product in link order, inactive ones included.
struct ProductAddonGroups {
    QList<AddonGroup> available;
    QList<AddonGroup> attached;
};

// The add-on groups of one open product form: those that can be attached and those attached, in
// link order. Edited in memory only; the product's save writes the ids (`idsToSave`). Every
// change emits `changed`. UI thread.
class ProductAddonLinks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False until the groups were loaded, and after a failed load.
    bool loaded() const { return m_loaded; }
    // The active groups that can be attached, by name, each with its add-ons.
    const QList<AddonGroup>& allGroups() const { return m_all; }
    // May hold inactive groups: a group deactivated after it was linked stays linked.
    const QList<AddonGroup>& attachedGroups() const { return m_attached; }
    const QStringList& loadedIds() const { return m_loadedIds; }

    // Both lists as loaded; the attached ids become those to compare with.
    void setLoaded(QList<AddonGroup> all, QList<AddonGroup> attached);
    // Appends the group unless a group with its id is attached already.
    void attachGroup(const AddonGroup& group);
    // Moves the first attached group with the id by `step` places (-1 up, +1 down) when the new
    // place lies inside the list.
    void moveGroup(const QString& groupId, int step);
    void removeGroup(const QString& groupId);
    // A group just created for this product: offered when active (in place of an older copy) and
    // attached in place of the group with its id, or at the end.
    void attachCreatedGroup(const AddonGroup& group);

    // The groups of `allGroups` not attached, in that order.
    QList<AddonGroup> attachableGroups() const;
    QStringList attachedIds() const;
    // The attached ids differ from the loaded ones, order included.
    bool attachedIdsChanged() const { return attachedIds() != m_loadedIds; }
    // The ids a save writes, or none to leave the product's links alone: none before a load; for a
    // new product the ids when there are any; for a stored one the ids when they changed.
    std::optional<QStringList> idsToSave(bool editing) const;

Q_SIGNALS:
    void changed();

private:
    bool m_loaded = false;
    QList<AddonGroup> m_all;
    QList<AddonGroup> m_attached;
    QStringList m_loadedIds;
};

} // namespace zavod
