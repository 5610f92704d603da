/*
 * Points HOME and XDG_DATA_HOME into the temporary folder, so construct it before anything looks
 * those paths up.
 */
#include "temporary_home.h"

#include <stdexcept>

namespace zavod::bench {

using namespace Qt::StringLiterals;

TemporaryHome::TemporaryHome()
{
    if (!m_dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + u"/data"_s).toUtf8());
}

} // namespace zavod::bench
