#pragma once

#include <QString>

namespace zavod {

// What a family of ESC/POS printers understands beyond plain text, so that the generator refuses
// a command the printer would print as garbage instead of executing.
struct EscPosCapabilityProfile {
    QString name;
    bool rasterImage = true; // GS v 0
    bool code128 = true; // GS k 73
    bool ean13 = true; // GS k 2

    bool operator==(const EscPosCapabilityProfile&) const = default;
};

// The built-in profile of that name ("default": the common 58/80 mm receipt printer); throws
// std::runtime_error for a name the program does not know.
EscPosCapabilityProfile loadEscPosCapabilityProfile(const QString& name);

} // namespace zavod
