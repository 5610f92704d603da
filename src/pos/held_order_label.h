#pragma once

#include <QString>
#include <QTime>

#include <optional>

namespace zavod {

// The label the hold dialog proposes: "pos.defaultOrderLabel" with the local time as "HH:mm".
QString defaultHeldOrderLabel(const QTime& localTime);
// The hold dialog's check of the label: "pos.enterAName" when it is blank, else none.
std::optional<QString> heldOrderLabelCheck(const QString& label);

} // namespace zavod
