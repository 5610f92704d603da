#pragma once

#include <QProperty>

#include <memory>

namespace zavod {

namespace detail {
struct LoadSequenceState;
struct LoadRun;
} // namespace detail

// One load of a `LoadSequence`. Copies share the load, which ends when the last copy goes.
class LoadTicket {
public:
    // True while no newer load has begun and the sequence was not invalidated: only such a load
    // may write what it read.
    bool isCurrent() const;

private:
    friend class LoadSequence;
    explicit LoadTicket(std::shared_ptr<detail::LoadRun> run);

    std::shared_ptr<detail::LoadRun> m_run;
};

// "Newest load wins" for a screen that reloads while earlier loads may still be running: an
// answer that arrives after a newer load began is dropped, and the loading flag stays up until the
// last overlapping load has ended. A member of its controller; tickets outliving it (a load still
// under way when the screen closed) no longer touch the flag. UI thread only.
class LoadSequence {
public:
    // `loading` (optional) is true while any load runs; it must outlive the sequence.
    explicit LoadSequence(QProperty<bool>* loading = nullptr);
    ~LoadSequence();
    LoadSequence(const LoadSequence&) = delete;
    LoadSequence& operator=(const LoadSequence&) = delete;

    // Starts a load: every earlier ticket stops being current.
    LoadTicket begin();
    // Makes every ticket out stale, as when the screen closes.
    void invalidate();
    // Loads begun and not yet ended.
    int running() const;

private:
    std::shared_ptr<detail::LoadSequenceState> m_state;
};

} // namespace zavod
