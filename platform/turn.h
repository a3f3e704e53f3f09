// The end of a turn of the message loop, shared by the layer's libraries.
//
// A turn is what the program does between taking one message and asking for the next. The
// stores of the layer (the registry hive, the private profiles) gather the writes of a turn
// and save them together when it ends: the loop calls vt::EndTurn before it hands out the
// next message and before the thread waits, so every value a call wrote is saved once that
// call has returned to the loop, at the cost of one save per turn instead of one per value.
//
// Gathering is on only after vt::LoopEndsTurns (the layer's main calls it before WinMain).
// Without it (tools, tests that call the layer directly) every call saves its own writes.
// Whatever is still gathered when the process exits is saved by the stores themselves.
#pragma once

#include <atomic>

namespace vt {

using TurnEnd = void (*)();

namespace turn_detail {
constexpr int MAX_ENDS = 4;
inline std::atomic<bool> gathering{false};
inline std::atomic<TurnEnd> ends[MAX_ENDS];
}  // namespace turn_detail

// From now on a message loop ends every turn: the stores may gather their writes.
inline void LoopEndsTurns(bool on = true) { turn_detail::gathering.store(on); }
inline bool WritesGathered() { return turn_detail::gathering.load(std::memory_order_relaxed); }

// Registers fn to run at the end of every turn (once, however often it is registered).
inline void AtTurnEnd(TurnEnd fn)
{
    for (auto& slot : turn_detail::ends) {
        TurnEnd seen = nullptr;
        if (slot.compare_exchange_strong(seen, fn) || seen == fn)
            return;
    }
}

// Called by the message loop; cheap when nothing was written.
inline void EndTurn()
{
    for (auto& slot : turn_detail::ends)
        if (TurnEnd fn = slot.load(std::memory_order_acquire))
            fn();
}

}  // namespace vt
