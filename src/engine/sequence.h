#pragma once
// Timed sequences as C++20 coroutines:
//   Sequence LevelController::dcam1() { co_await wait(3.0); ... }
//   start_sequence(dcam1());
// A sequence runs at once up to its first wait, inside the call that started it.
// Its owner's scene resumes it when the wait is over, only while the owner's object is shown.
#include <coroutine>
#include <exception>

namespace busline {

enum class WaitKind { none, game_seconds, real_seconds, next_frame };

class Sequence {
 public:
  struct promise_type {
    WaitKind wait_kind = WaitKind::none;
    double wait_until = 0;  ///< game or real seconds, by wait_kind
    long long wait_frame = 0;
    Sequence get_return_object() { return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  /// Gives up ownership of the coroutine frame (the scheduler takes it).
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// The clock that waits read; the engine points it at its own time.
struct SequenceClock {
  double game_time = 0;
  double real_time = 0;
  long long frame = 0;
};
SequenceClock& sequence_clock();

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait_kind = kind;
    const SequenceClock& c = sequence_clock();
    if (kind == WaitKind::game_seconds) p.wait_until = c.game_time + seconds;
    if (kind == WaitKind::real_seconds) p.wait_until = c.real_time + seconds;
    p.wait_frame = c.frame;
  }
  void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (scaled by the time scale).
inline WaitAwaiter wait(double seconds) { return {WaitKind::game_seconds, seconds}; }
/// Waits `seconds` of real time.
inline WaitAwaiter wait_realtime(double seconds) { return {WaitKind::real_seconds, seconds}; }
/// Waits until the next frame.
inline WaitAwaiter next_frame() { return {WaitKind::next_frame, 0}; }

}  // namespace busline
