#include "platform/loop.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace platform {

namespace {

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

short ToPoll(WatchEvents e) {
  short p = 0;
  if (static_cast<unsigned>(e) & static_cast<unsigned>(WatchEvents::Read)) p |= POLLIN;
  if (static_cast<unsigned>(e) & static_cast<unsigned>(WatchEvents::Write)) p |= POLLOUT;
  return p;
}

}  // namespace

struct Loop::Impl {
  struct WatchEntry {
    int fd;
    WatchEvents events;
    std::shared_ptr<std::function<void(WatchEvents)>> fn;
  };
  int64_t virtualNow = 0;
  uint64_t nextSerial = 0;
  int nextWatchId = 1;
  std::vector<Timer*> armed;  // enabled timers with an interval above 0
  std::vector<Timer*> firingWith;  // timers given a tick to fire with
  std::map<int, WatchEntry> watches;
  std::vector<EventSource*> sources;
  std::deque<std::function<void()>> posted;
};

// ---------------------------------------------------------------- Timer

Timer::Timer(Loop& loop, std::function<void()> onTimer, int intervalMs)
    : loop_(loop), handler_(std::move(onTimer)), interval_(intervalMs) {}

Timer::~Timer() {
  loop_.Disarm(this);
  loop_.ForgetTimer(this);
}

void Timer::FireWith(Timer* tick) {
  auto& w = loop_.impl_->firingWith;
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  with_ = tick == this ? nullptr : tick;
  if (with_) w.push_back(this);
}

void Timer::SetInterval(int ms) {
  interval_ = ms;
  // A window timer whose interval changes while it runs starts a new period.
  if (enabled_) loop_.Arm(this);
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  if (on) {
    loop_.Arm(this);
  } else {
    loop_.Disarm(this);
  }
}

// ---------------------------------------------------------------- Loop

Loop::Loop() : Loop(false, 0) {}

Loop::Loop(bool isVirtual, int64_t startMs) : impl_(std::make_unique<Impl>()), virtual_(isVirtual) {
  impl_->virtualNow = startMs;
}

std::unique_ptr<Loop> Loop::Virtual(int64_t startMs) {
  return std::unique_ptr<Loop>(new Loop(true, startMs));
}

Loop::~Loop() = default;

int64_t Loop::Now() const {
  return virtual_ ? impl_->virtualNow : MonotonicMs();
}

int64_t Loop::TickCount() const {
  return Now();
}

double Loop::TimeOfDay() const {
  if (virtual_) return std::fmod(static_cast<double>(impl_->virtualNow) / 1000.0, 86400.0);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

void Loop::Arm(Timer* t) {
  Disarm(t);
  if (t->interval_ <= 0) return;  // a window timer with interval 0 never fires
  t->due_ = Now() + t->interval_;
  t->serial_ = ++impl_->nextSerial;
  impl_->armed.push_back(t);
}

void Loop::Disarm(Timer* t) {
  t->sleeping_ = false;
  auto& a = impl_->armed;
  a.erase(std::remove(a.begin(), a.end(), t), a.end());
}

bool Loop::MaySleep(Timer* t) {
  // Posted work runs before the next deadline, and may need the timer.
  t->sleeping_ = t->idle_ && t->skip_ && impl_->posted.empty() && t->idle_();
  return t->sleeping_;
}

void Loop::ForgetTimer(Timer* t) {
  auto& w = impl_->firingWith;
  w.erase(std::remove(w.begin(), w.end(), t), w.end());
  for (Timer* other : w)
    if (other->with_ == t) other->with_ = nullptr;
}

int64_t Loop::WakeTime(Timer* t) {
  Timer* tick = t->with_;
  if (!tick || !tick->enabled_ || tick->interval_ <= 0 || !MaySleep(tick)) return t->due_;
  if (tick->due_ >= t->due_) return tick->due_;
  const int64_t n = (t->due_ - tick->due_ + tick->interval_ - 1) / tick->interval_;
  return tick->due_ + n * tick->interval_;
}

bool Loop::NextDeadline(int64_t* at) {
  bool any = false;
  for (Timer* t : impl_->armed) {
    if (MaySleep(t)) continue;
    const int64_t wake = WakeTime(t);
    if (!any || wake < *at) *at = wake;
    any = true;
  }
  return any;
}

void Loop::CatchUp() {
  const int64_t now = Now();
  // The periods a sleeping timer passed over count as idle only up to the
  // first other timer due by now: that one's handler may end the idleness
  // (a timer that fires with the tick), so the periods from its due time on
  // are handled as usual, after it.
  int64_t limit = now;
  for (Timer* t : impl_->armed)
    if (!t->sleeping_ && t->due_ < limit) limit = t->due_;
  for (size_t i = 0; i < impl_->armed.size(); ++i) {
    Timer* t = impl_->armed[i];
    if (!t->sleeping_) continue;
    t->sleeping_ = false;
    if (t->due_ >= limit) continue;
    // Every period due before the limit; one due exactly then fires as usual.
    const int64_t n = (limit - t->due_ + t->interval_ - 1) / t->interval_;
    t->due_ += n * t->interval_;
    // As if it had fired last: after everything armed before it.
    t->serial_ = ++impl_->nextSerial;
    auto skip = t->skip_;
    skip(n);
  }
}

int Loop::Watch(int fd, WatchEvents events, std::function<void(WatchEvents ready)> fn) {
  int id = impl_->nextWatchId++;
  impl_->watches[id] = {fd, events, std::make_shared<std::function<void(WatchEvents)>>(std::move(fn))};
  return id;
}

void Loop::ChangeWatch(int id, WatchEvents events) {
  auto it = impl_->watches.find(id);
  if (it != impl_->watches.end()) it->second.events = events;
}

void Loop::Unwatch(int id) {
  impl_->watches.erase(id);
}

void Loop::AddSource(EventSource* source) {
  impl_->sources.push_back(source);
}

void Loop::RemoveSource(EventSource* source) {
  auto& s = impl_->sources;
  s.erase(std::remove(s.begin(), s.end(), source), s.end());
}

void Loop::Post(std::function<void()> fn) {
  impl_->posted.push_back(std::move(fn));
}

// Fires, one at a time, the earliest timer due at or before `now`; each
// firing re-reads the list because a handler may change any timer.
void Loop::FireDue(int64_t now) {
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : impl_->armed) {
      if (t->due_ > now) continue;
      if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->serial_ < next->serial_)) next = t;
    }
    if (!next) return;
    // The next period starts at this firing; a handler that runs long makes
    // the timer late, never fire twice for one period. A timer firing with
    // a tick keeps its own phase while that is still ahead.
    const int64_t phase = next->due_ + next->interval_;
    next->due_ = next->with_ && phase > Now() ? phase : Now() + next->interval_;
    next->serial_ = ++impl_->nextSerial;
    if (next->idle_ && next->skip_ && next->idle_()) {
      // Due while the loop is awake anyway: counted like a period slept through.
      auto skip = next->skip_;
      skip(1);
      if (!virtual_) return;
      continue;
    }
    // A copy: the handler may replace its own handler or destroy the timer.
    auto handler = next->handler_;
    if (handler) handler();
    if (!virtual_) return;  // the real clock moves on; look again next iteration
  }
}

void Loop::RunOnce(int maxWaitMs) {
  // Periods passed over in a virtual jump.
  CatchUp();
  // Work posted so far; what handlers post now waits for the next iteration.
  std::deque<std::function<void()>> work;
  work.swap(impl_->posted);
  while (!work.empty()) {
    auto fn = std::move(work.front());
    work.pop_front();
    try {
      fn();
    } catch (...) {
      // The program is ending (or a test caught it): keep the rest in order.
      impl_->posted.insert(impl_->posted.begin(), std::make_move_iterator(work.begin()),
                           std::make_move_iterator(work.end()));
      throw;
    }
  }

  int timeout = maxWaitMs;
  if (virtual_ || !impl_->posted.empty()) timeout = 0;
  if (timeout != 0) {
    int64_t now = Now();
    for (Timer* t : impl_->armed) {
      if (MaySleep(t)) continue;
      int64_t wait = std::max<int64_t>(0, WakeTime(t) - now);
      if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
    }
  }

  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (auto& [id, w] : impl_->watches) {
    // A watch asking for nothing is left out: poll() would still report a
    // hang-up on it at once, and the loop would spin.
    short want = ToPoll(w.events);
    fds.push_back({want ? w.fd : -1, want, 0});
    ids.push_back(id);
  }
  std::vector<EventSource*> sources = impl_->sources;
  std::vector<size_t> sourceFd(sources.size(), SIZE_MAX);  // index into fds, if polled
  for (size_t k = 0; k < sources.size(); ++k) {
    EventSource* s = sources[k];
    int fd = s->Fd();
    if (fd >= 0) {
      sourceFd[k] = fds.size();
      fds.push_back({fd, POLLIN, 0});
    } else if (timeout != 0) {
      int cap = s->MaxWaitMs();
      if (timeout < 0 || cap < timeout) timeout = cap;
    }
  }

  int n = 0;
  if (!fds.empty() || timeout != 0) {
    n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) n = 0;
  }
  // Periods passed over while waiting, before anything woken runs.
  CatchUp();
  for (size_t i = 0; n > 0 && i < ids.size(); ++i) {
    if (fds[i].revents == 0) continue;
    auto it = impl_->watches.find(ids[i]);
    if (it == impl_->watches.end()) continue;  // removed by an earlier handler
    unsigned ready = 0;
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready |= static_cast<unsigned>(WatchEvents::Read);
    if (fds[i].revents & (POLLOUT | POLLHUP | POLLERR)) ready |= static_cast<unsigned>(WatchEvents::Write);
    ready &= static_cast<unsigned>(it->second.events);
    if (!ready) continue;
    auto fn = it->second.fn;  // keeps the handler alive if it unwatches itself
    (*fn)(static_cast<WatchEvents>(ready));
  }
  for (size_t k = 0; k < sources.size(); ++k) {
    auto& cur = impl_->sources;
    if (std::find(cur.begin(), cur.end(), sources[k]) == cur.end()) continue;
    const bool readable =
        n > 0 && sourceFd[k] != SIZE_MAX && (fds[sourceFd[k]].revents & (POLLIN | POLLHUP | POLLERR));
    sources[k]->Dispatch(readable);
  }
  FireDue(Now());
}

void Loop::PumpFor(int ms) {
  if (virtual_) {
    Advance(ms);
    return;
  }
  int64_t end = Now() + std::max(ms, 0);
  do {
    int64_t left = end - Now();
    RunOnce(static_cast<int>(std::max<int64_t>(left, 0)));
  } while (Now() < end && !quit_);
}

void Loop::BlockFor(int ms) {
  if (ms <= 0) return;
  if (virtual_) {
    impl_->virtualNow += ms;
    return;
  }
  timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void Loop::Advance(int64_t ms) {
  int64_t target = impl_->virtualNow + std::max<int64_t>(ms, 0);
  for (;;) {
    // Everything at the current instant (events, then timers due now), then
    // on to the earliest deadline within the step. A handler's nested
    // Advance may already have moved time further.
    RunOnce(0);
    int64_t at = 0;
    if (!NextDeadline(&at) || at > target) break;
    impl_->virtualNow = std::max(impl_->virtualNow, at);
  }
  impl_->virtualNow = std::max(impl_->virtualNow, target);
  RunOnce(0);
}

int Loop::Run() {
  quit_ = false;
  quitCode_ = 0;
  while (!quit_) {
    if (!virtual_) {
      RunOnce(-1);
      continue;
    }
    // Virtual time jumps from one deadline to the next.
    RunOnce(0);
    if (quit_) break;
    int64_t at = 0;
    if (!NextDeadline(&at)) {
      if (impl_->posted.empty()) break;  // nothing can happen any more
      continue;
    }
    impl_->virtualNow = std::max(impl_->virtualNow, at);
  }
  return quitCode_;
}

void Loop::Quit(int code) {
  quit_ = true;
  quitCode_ = code;
}

}  // namespace platform
