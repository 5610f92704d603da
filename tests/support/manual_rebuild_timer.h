#pragma once

#include "cafe/periodic_rebuild.h"

#include <QList>

#include <chrono>

namespace zavod::test {

// A rebuild timer that fires when the test says so, keeping the period of every start.
class ManualRebuildTimer final : public RebuildTimer {
public:
    void start(std::chrono::milliseconds period) override
    {
        periods.append(period);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire() { Q_EMIT timeout(); }

    QList<std::chrono::milliseconds> periods;

private:
    bool m_active = false;
};

} // namespace zavod::test
