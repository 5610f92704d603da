#pragma once

#include "core/icon_glyph.h"
#include "users/permission.h"

#include <QList>
#include <QString>

#include <functional>

namespace zavod {

// One entry of the side navigation: the screen it opens and who may see it.
struct NavItem {
    QString labelKey; // translation key of the label
    IconGlyph icon;
    QString route;
    Permission permission;
    bool cafeOnly = false; // shown only while the business mode has the café features

    bool operator==(const NavItem&) const = default;
};

// Every entry, in the order the panel lists them.
const QList<NavItem>& navItems();

// The entries, in order, whose permission `hasPermission` grants and that are not café-only
// unless `cafeFeatures` is on. Nobody signed in grants nothing, so the list is then empty.
QList<NavItem> visibleNavItems(const std::function<bool(Permission)>& hasPermission, bool cafeFeatures);

} // namespace zavod
