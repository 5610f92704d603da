/*
 * Resolves a profile name to its capability flags; "default" is the one match and has all three
 * switched on.
 */
#include "printing/escpos_capability_profile.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

EscPosCapabilityProfile loadEscPosCapabilityProfile(const QString& name)
{
    if (name == u"default"_s) {
        return EscPosCapabilityProfile{u"default"_s, true, true, true};
    }
    throw std::runtime_error("unknown capability profile \"" + name.toStdString() + '"');
}

} // namespace zavod
