/*
 * Tells the newest load from outdated ones and drives a loading flag. Each `begin` raises the
 * shared generation and gives its ticket that number; the ticket is current while the two are
 * equal. The state is held by shared pointers, so a run can outlive the sequence.
 */
#include "core/load_sequence.h"

namespace zavod {

namespace detail {

struct LoadSequenceState {
    quint64 generation = 0;
    int running = 0;
    // Cleared when the sequence goes: the flag belongs to the same owner.
    QProperty<bool>* loading = nullptr;

    void started()
    {
        ++running;
        if (loading) {
            loading->setValue(true);
        }
    }

    void ended()
    {
        --running;
        if (loading) {
            // When loads overlap, the flag drops only as the last one ends.
            loading->setValue(running > 0);
        }
    }
};

// One running load, counted from construction until the last shared pointer to it is released.
struct LoadRun {
    LoadRun(std::shared_ptr<LoadSequenceState> s, quint64 g)
        : state(std::move(s))
        , generation(g)
    {
        state->started();
    }
    ~LoadRun() { state->ended(); }
    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    std::shared_ptr<LoadSequenceState> state;
    quint64 generation;
};

} // namespace detail

LoadTicket::LoadTicket(std::shared_ptr<detail::LoadRun> run)
    : m_run(std::move(run))
{
}

bool LoadTicket::isCurrent() const
{
    return m_run && m_run->generation == m_run->state->generation;
}

LoadSequence::LoadSequence(QProperty<bool>* loading)
    : m_state(std::make_shared<detail::LoadSequenceState>())
{
    m_state->loading = loading;
}

LoadSequence::~LoadSequence()
{
    m_state->loading = nullptr;
    // Tickets still held stop being current, and with the pointer cleared their runs end without
    // touching the flag.
    ++m_state->generation;
}

LoadTicket LoadSequence::begin()
{
    return LoadTicket(std::make_shared<detail::LoadRun>(m_state, ++m_state->generation));
}

void LoadSequence::invalidate()
{
    // Running loads are not stopped and still count as running; only their tickets become
    // outdated.
    ++m_state->generation;
}

int LoadSequence::running() const
{
    return m_state->running;
}

} // namespace zavod
