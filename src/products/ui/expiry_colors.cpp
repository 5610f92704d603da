/*
 * Maps an expiry status to colours, without keeping any state. Only the "soon" oranges are fixed
 * here, in light and dark variants; the rest comes from the theme passed in.
 */
#include "products/ui/expiry_colors.h"

#include "core/ui/theme.h"

namespace zavod {

namespace {

const QColor kSoonLight{0x9A, 0x5B, 0x00};
const QColor kSoonDark{0xFF, 0xCC, 0x80};
const QColor kSoonTintLight{0xFF, 0xF1, 0xD6};
const QColor kSoonTintTextLight{0x8A, 0x53, 0x00};
const QColor kSoonTintDark{0xFF, 0xB7, 0x4D};
constexpr qreal kSoonTintDarkOpacity = 0.25;

} // namespace

QColor expiryStatusColor(ExpiryStatus status, const AppTheme& theme)
{
    switch (status) {
    case ExpiryStatus::expired:
        return theme.scheme.error;
    case ExpiryStatus::soon:
        return theme.isDark() ? kSoonDark : kSoonLight;
    // Listed without a default, so the compiler can warn when a new status isn't handled.
    case ExpiryStatus::ok:
    case ExpiryStatus::none:
        break;
    }
    return theme.scheme.onSurfaceVariant;
}

ExpiryTint expiryTintColors(ExpiryStatus status, const AppTheme& theme)
{
    switch (status) {
    case ExpiryStatus::expired:
        return {theme.scheme.errorContainer, theme.scheme.onErrorContainer};
    case ExpiryStatus::soon:
        if (theme.isDark()) {
            // The dark tint is the orange at 0.25 opacity, under the same text colour that
            // expiryStatusColor() gives. The light theme uses an opaque tint with a slightly
            // darker text.
            return {withOpacity(kSoonTintDark, kSoonTintDarkOpacity), kSoonDark};
        }
        return {kSoonTintLight, kSoonTintTextLight};
    case ExpiryStatus::ok:
    case ExpiryStatus::none:
        break;
    }
    return {theme.scheme.surfaceContainerHighest, theme.scheme.onSurfaceVariant};
}

} // namespace zavod
