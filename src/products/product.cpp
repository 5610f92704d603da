#include "products/product.h"

namespace zavod {

std::optional<qint64> Product::daysUntilExpiry(const QDateTime& day) const
{
    if (!expiryDate) {
        return std::nullopt;
    }
    return dateOnly(day).daysTo(*expiryDate);
}

bool Product::isExpiredOn(const QDateTime& day) const
{
    const std::optional<qint64> days = daysUntilExpiry(day);
    return days && *days < 0;
}

ExpiryStatus Product::expiryStatus(int windowDays, const QDateTime& day) const
{
    const std::optional<qint64> days = daysUntilExpiry(day);
    if (!days) {
        return ExpiryStatus::none;
    }
    if (*days < 0) {
        return ExpiryStatus::expired;
    }
    return *days > windowDays ? ExpiryStatus::ok : ExpiryStatus::soon;
}

} // namespace zavod
