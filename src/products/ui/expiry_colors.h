#pragma once

#include "products/expiry.h"

#include <QColor>

namespace zavod {

class AppTheme;

// The colour that marks an expiry status (chips, icons, the form's help line): expired in the
// error colour, soon in orange, otherwise the secondary text colour.
QColor expiryStatusColor(ExpiryStatus status, const AppTheme& theme);

// Background and foreground of a tinted expiry chip or count badge.
struct ExpiryTint {
    QColor background;
    QColor foreground;

    bool operator==(const ExpiryTint&) const = default;
};

// expired: the error container and the text on it; soon: orange tints; ok and none: the muted
// surface and the secondary text colour.
ExpiryTint expiryTintColors(ExpiryStatus status, const AppTheme& theme);

} // namespace zavod
