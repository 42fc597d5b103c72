// The event loop of the table's single thread: timers with the window-timer
// semantics the table relies on, watches on file descriptors, extra event
// sources (the UI backend), and the two kinds of wait.
//
// One Loop per Client. It runs either on the real monotonic clock (sleeping
// in poll() until the next deadline or event) or on a virtual clock that
// tests move forward with Advance(), which never sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Loop;

// A window timer. Enabling (or re-enabling, or changing Interval while
// enabled) restarts the period from now. A disabled timer never fires. The
// handler may disable, re-enable or change its own timer; a handler running
// long does not make the timer fire twice for the same period when it returns.
class Timer {
 public:
  explicit Timer(Loop& loop, std::function<void()> onTimer = {}, int intervalMs = 0);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  void OnTimer(std::function<void()> handler) { handler_ = std::move(handler); }

  // A periodic timer whose handler, in some states, would change nothing
  // but what `skip` can account for. While `idle()` answers true (and no
  // work is posted) the loop does not wake for the timer; when the loop next
  // wakes for anything else, before any handler runs, the periods it passed
  // over are handed to `skip(n)` and the timer goes on on the phase it would
  // have had. A firing that comes due while the loop is awake anyway is
  // handed to `skip(1)` in the same way while `idle()` holds.
  // `idle()` must depend only on state that handlers change, so that it
  // stays true until one runs. Empty functions: the timer always wakes.
  void SkipWhileIdle(std::function<bool()> idle, std::function<void(int64_t periods)> skip) {
    idle_ = std::move(idle);
    skip_ = std::move(skip);
  }

  // For a timer whose handler only leaves work that `tick` carries out (a
  // message queued for the tick to send): while `tick` sleeps (see
  // SkipWhileIdle) the loop does not wake for this timer on its own; it
  // fires on the wake-up for tick's first period at or after its due time,
  // just before tick, which then finds the work. What the two do together
  // happens when it would have: tick's period is where the work is done.
  // Such a timer keeps its own phase: the next period runs from its due
  // time, not from the later firing. Null: wakes for itself again.
  void FireWith(Timer* tick);

 private:
  friend class Loop;
  Loop& loop_;
  std::function<void()> handler_;
  int interval_ = 0;
  bool enabled_ = false;
  int64_t due_ = 0;      // absolute loop time of the next firing
  uint64_t serial_ = 0;  // tie-break: equal deadlines fire in enabling order
  std::function<bool()> idle_;
  std::function<void(int64_t)> skip_;
  bool sleeping_ = false;  // the loop's last wait did not count on this timer
  Timer* with_ = nullptr;  // see FireWith
};

// Something besides file descriptors that can wake the loop (the SDL backend).
class EventSource {
 public:
  virtual ~EventSource() = default;
  // A descriptor to poll for readability, or -1 when there is none; then the
  // loop waits at most MaxWaitMs() between calls to Dispatch().
  virtual int Fd() const { return -1; }
  virtual int MaxWaitMs() const { return 10; }
  // Handle everything pending; called on every loop iteration. `readable`:
  // the descriptor Fd() gave was polled and is readable (or hung up), so a
  // source can leave its descriptor alone on the wakeups that were not its.
  virtual void Dispatch(bool readable) = 0;
};

enum class WatchEvents : unsigned { Read = 1, Write = 2, ReadWrite = 3 };

// Timers and watches must be removed (destroyed) before their Loop.
class Loop {
 public:
  // The real clock: monotonic milliseconds.
  Loop();
  // A virtual clock starting at startMs; only Advance/PumpFor/BlockFor move it.
  static std::unique_ptr<Loop> Virtual(int64_t startMs = 1'000'000);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  bool IsVirtual() const { return virtual_; }

  // Milliseconds of the monotonic clock: the system tick count.
  int64_t TickCount() const;
  // Seconds since local midnight with fractions (the time-of-day clock).
  double TimeOfDay() const;

  // Calls `fn` when the descriptor is ready; returns a watch id.
  int Watch(int fd, WatchEvents events, std::function<void(WatchEvents ready)> fn);
  void ChangeWatch(int id, WatchEvents events);
  void Unwatch(int id);

  void AddSource(EventSource* source);
  void RemoveSource(EventSource* source);

  // Runs `fn` on the loop as soon as possible (next iteration), in order.
  void Post(std::function<void()> fn);

  // Handles events and timers until `ms` have passed (the event-pumping
  // wait). Safe to call from inside any handler, including a timer's own.
  void PumpFor(int ms);
  // Lets `ms` pass without handling anything (the blocking wait).
  void BlockFor(int ms);

  // Virtual clock only: moves time forward by `ms`, firing every timer due on
  // the way in deadline order (one timer repeatedly when the step spans
  // several periods) and running posted work and event sources.
  void Advance(int64_t ms);

  // Runs until Quit(). Returns the code given to Quit(). On the virtual
  // clock time jumps from deadline to deadline, and Run() also returns when
  // no timer is enabled and no work is posted (nothing could happen).
  int Run();
  void Quit(int code = 0);
  bool Quitting() const { return quit_; }

  // One iteration: run posted work, wait at most maxWaitMs (real clock; -1
  // without limit) for an event or the next deadline, then handle what is
  // ready and fire due timers. Never waits on the virtual clock. Used by Run
  // and PumpFor.
  void RunOnce(int maxWaitMs);

 private:
  friend class Timer;
  struct Impl;
  explicit Loop(bool isVirtual, int64_t startMs);
  void Arm(Timer* t);
  void Disarm(Timer* t);
  void FireDue(int64_t now);
  int64_t Now() const;
  // Whether the coming wait may pass over `t`; notes the answer on it.
  bool MaySleep(Timer* t);
  // When the coming wait must end for `t`: its due time, or for a timer
  // that fires with a sleeping tick, that tick's first period from then.
  int64_t WakeTime(Timer* t);
  // The earliest time the coming wait must end at for a timer (virtual
  // clock), or false when no timer needs one.
  bool NextDeadline(int64_t* at);
  void ForgetTimer(Timer* t);
  // Hands the periods sleeping timers passed over to their skip functions.
  void CatchUp();

  std::unique_ptr<Impl> impl_;
  bool virtual_ = false;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace platform
