#pragma once

namespace zavod {

// The desktop's short attention sound (a bill asked for at a table). Playing it never fails
// the caller: a system without sound stays quiet. UI thread only.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

} // namespace zavod
