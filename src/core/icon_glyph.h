#pragma once

namespace zavod {

// The program's own line glyphs, by name. Model code picks glyphs (a navigation entry's icon)
// without drawing them; core/ui/icons.h paints them. Glyphs that point somewhere (chevrons, page
// arrows, the sidebar and sign-out arrows) point in their left-to-right sense.
enum class IconGlyph {
    search,
    close,
    chevronLeft,
    chevronRight,
    chevronDown,
    chevronUp,
    firstPage,
    lastPage,
    inbox,
    warning,
    help,
    info,
    calendar,
    image,
    check,
    add,
    dashboard,
    pointOfSale,
    table,
    receipt,
    package,
    warehouse,
    people,
    truck,
    shoppingBag,
    wallet,
    clock,
    barChart,
    clipboard,
    badge,
    serviceBell,
    cloudUpload,
    settings,
    storefront,
    sidebarCollapse,
    sidebarExpand,
    person,
    logout,
    backspace,
    barcode,
    bolt,
    chart,
    dialpad,
    eye,
    eyeOff,
    lock,
    signIn,
};

} // namespace zavod
