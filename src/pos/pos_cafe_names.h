#pragma once

// The café order types as the orders table stores them, the title of the till's café messages
// and the checks and texts that the files of the till's café session share.
#include "cafe/order.h"
#include "core/errors.h"
#include "core/translations.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QString>

namespace zavod::till_cafe {

inline const QString kDineIn = QStringLiteral("dine_in");
inline const QString kTakeaway = QStringLiteral("takeaway");
inline const QString kDelivery = QStringLiteral("delivery");

inline QString cafeTitle()
{
    return trKey(QStringLiteral("pos.cafe.title"));
}

inline QString withOrderNo(const QString& key, const Order& order)
{
    return trKey(key, {{QStringLiteral("no"), shortOrderNumber(order.orderNo)}});
}

inline void requireMakeSale()
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::makeSale));
    }
    session->requirePermission(Permission::makeSale);
}

inline ValidationException orderNotOpen()
{
    return ValidationException(trKey(QStringLiteral("pos.cafe.orderNotOpen")));
}

} // namespace zavod::till_cafe
