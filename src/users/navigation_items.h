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

// Where a user lands after signing in: "/dashboard" when it is among the visible entries, else the
// first visible entry ("/pos" for a cashier), so nobody lands on a screen outside their navigation.
// "/dashboard" when no entry is visible.
QString landingRoute(const std::function<bool(Permission)>& hasPermission, bool cafeFeatures);

} // namespace zavod
