/*
 * Fills in what a suspended sequence waits for. Each awaiter reads the current runtime's clocks
 * when constructed, and suspending hands its wait, with the coroutine to resume, to the state
 * shared by nested sequences.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Runtime.h"

namespace engine {

void detail::WaitAwaiter::await_suspend(Sequence::Handle h) {
    SequenceState* state = h.promise().state;
    state->current = h;
    state->wait = std::move(wait);
}

NextFrame::NextFrame() {
    wait.kind = SequenceWait::Kind::NextFrame;
    wait.frame = Runtime::current().time().frameCount;
}

WaitGame::WaitGame(double seconds) {
    const Time& t = Runtime::current().time();
    wait.kind = SequenceWait::Kind::Game;
    // An absolute deadline: 1.5 seconds asked for at game time 10 ends at 11.5.
    wait.until = t.time + seconds;
    wait.frame = t.frameCount;
}

WaitReal::WaitReal(double seconds) {
    const Time& t = Runtime::current().time();
    wait.kind = SequenceWait::Kind::Real;
    wait.until = t.realTime + seconds;
    wait.frame = t.frameCount;
}

WaitUntil::WaitUntil(std::function<bool()> predicate) {
    wait.kind = SequenceWait::Kind::Until;
    wait.predicate = std::move(predicate);
    wait.frame = Runtime::current().time().frameCount;
}

} // namespace engine
