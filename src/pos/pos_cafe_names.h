#pragma once

// The café order types as the orders table stores them, and the title of the till's café
// messages: shared by the files of the till's café session.
#include "core/translations.h"

#include <QString>

namespace zavod::till_cafe {

inline const QString kDineIn = QStringLiteral("dine_in");
inline const QString kTakeaway = QStringLiteral("takeaway");
inline const QString kDelivery = QStringLiteral("delivery");

inline QString cafeTitle()
{
    return trKey(QStringLiteral("pos.cafe.title"));
}

} // namespace zavod::till_cafe
