// Stepwise sequences: C++ coroutines owned by a behaviour, resumed by the frame
// loop after the per-frame callbacks. Inside one, co_await NextFrame{},
// WaitGame{seconds}, WaitReal{seconds}, WaitUntil{predicate} or another Sequence.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

struct SequenceWait {
    enum class Kind { None, NextFrame, Game, Real, Until };
    Kind kind = Kind::None;
    double until = 0;                // game or real time to reach
    std::function<bool()> predicate; // for Until
    uint64_t frame = 0;              // frame the wait was set in
};

struct SequenceState {
    std::coroutine_handle<> current; // innermost coroutine to resume
    SequenceWait wait;
};

class Sequence {
public:
    struct promise_type {
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto c = h.promise().continuation;
                if (c) {
                    h.promise().state->current = c;
                    return c;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        std::coroutine_handle<> continuation;
        std::exception_ptr exception;
        SequenceState* state = nullptr;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : pHandle(h) {}
    Sequence(Sequence&& o) noexcept : pHandle(o.pHandle) { o.pHandle = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            pHandle = o.pHandle;
            o.pHandle = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { reset(); }

    // Awaiting a sequence runs it to its end, then resumes the awaiting one.
    bool await_ready() const noexcept { return !pHandle || pHandle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) {
        pHandle.promise().continuation = parent;
        pHandle.promise().state = parent.promise().state;
        parent.promise().state->current = pHandle;
        return pHandle;
    }
    void await_resume() {
        if (pHandle && pHandle.promise().exception) {
            std::rethrow_exception(pHandle.promise().exception);
        }
    }

    // For the runner.
    Handle handle() const { return pHandle; }
    bool done() const { return !pHandle || pHandle.done(); }
    void reset() {
        if (pHandle) {
            pHandle.destroy();
            pHandle = nullptr;
        }
    }

private:
    Handle pHandle;
};

namespace detail {
struct WaitAwaiter {
    SequenceWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

// Resume in the next frame.
struct NextFrame : detail::WaitAwaiter {
    NextFrame();
};
// Resume in the first frame whose game time is at or past now + seconds.
struct WaitGame : detail::WaitAwaiter {
    explicit WaitGame(double seconds);
};
// The same on real time (goes on in pause and slow motion).
struct WaitReal : detail::WaitAwaiter {
    explicit WaitReal(double seconds);
};
// Tested once per frame.
struct WaitUntil : detail::WaitAwaiter {
    explicit WaitUntil(std::function<bool()> predicate);
};

} // namespace engine
