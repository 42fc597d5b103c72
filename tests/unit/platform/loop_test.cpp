#include "platform/loop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/stop_signals.h"

namespace platform {
namespace {

struct Log {
  std::vector<std::string> lines;
  void Add(const std::string& what, int64_t at) { lines.push_back(what + "@" + std::to_string(at)); }
};

TEST(LoopTimer, FiresInDeadlineOrderAndRearmsEachPeriod) {
  auto loop = Loop::Virtual(0);
  Log log;
  Timer a(
      *loop, [&] { log.Add("a", loop->TickCount()); }, 30);
  Timer b(
      *loop, [&] { log.Add("b", loop->TickCount()); }, 50);
  Timer c(
      *loop, [&] { log.Add("c", loop->TickCount()); }, 30);
  a.SetEnabled(true);
  b.SetEnabled(true);
  c.SetEnabled(true);  // same deadline as a: fires after a (enabled later)
  loop->Advance(100);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"a@30", "c@30", "b@50", "a@60", "c@60", "a@90", "c@90", "b@100"}));
  EXPECT_EQ(loop->TickCount(), 100);
}

TEST(LoopTimer, EnablingRestartsThePeriodAndDisabledNeverFires) {
  auto loop = Loop::Virtual(0);
  int fired = 0;
  Timer t(
      *loop, [&] { ++fired; }, 100);
  t.SetEnabled(true);
  loop->Advance(90);
  t.SetEnabled(true);  // re-enable: the 100 ms start again from 90
  loop->Advance(90);
  EXPECT_EQ(fired, 0);
  loop->Advance(10);
  EXPECT_EQ(fired, 1);
  t.SetInterval(40);  // a new interval while enabled also restarts the period
  loop->Advance(39);
  EXPECT_EQ(fired, 1);
  loop->Advance(1);
  EXPECT_EQ(fired, 2);
  t.SetEnabled(false);
  loop->Advance(1000);
  EXPECT_EQ(fired, 2);

  Timer zero(
      *loop, [&] { ++fired; }, 0);  // enabled with interval 0: never fires
  zero.SetEnabled(true);
  loop->Advance(1000);
  EXPECT_EQ(fired, 2);
}

TEST(LoopTimer, HandlerMayDisableOrReenableItsOwnTimer) {
  auto loop = Loop::Virtual(0);
  std::vector<int64_t> oneShot, tick;
  Timer once(*loop, {}, 800);
  once.OnTimer([&] {
    once.SetEnabled(false);
    oneShot.push_back(loop->TickCount());
  });
  // The main tick's pattern: off first, work, on again last.
  Timer bong(*loop, {}, 50);
  bong.OnTimer([&] {
    bong.SetEnabled(false);
    tick.push_back(loop->TickCount());
    loop->BlockFor(20);  // a handler that waits delays the next tick
    bong.SetEnabled(true);
  });
  once.SetEnabled(true);
  bong.SetEnabled(true);
  loop->Advance(1000);
  EXPECT_EQ(oneShot, (std::vector<int64_t>{800}));
  ASSERT_GE(tick.size(), 3u);
  EXPECT_EQ(tick[0], 50);
  EXPECT_EQ(tick[1], 120);  // 50 + 20 blocked + 50
  EXPECT_EQ(tick[2], 190);
}

TEST(LoopTimer, HandlerDestroyingItsTimerIsSafe) {
  auto loop = Loop::Virtual(0);
  auto t = std::make_unique<Timer>(*loop, std::function<void()>{}, 10);
  int fired = 0;
  t->OnTimer([&] {
    ++fired;
    t.reset();
  });
  t->SetEnabled(true);
  loop->Advance(100);
  EXPECT_EQ(fired, 1);
}

TEST(LoopPump, PumpForInsideATimerHandlerRunsOtherTimersAndPostedWork) {
  auto loop = Loop::Virtual(0);
  Log log;
  Timer other(
      *loop, [&] { log.Add("other", loop->TickCount()); }, 100);
  Timer outer(*loop, {}, 50);
  outer.OnTimer([&] {
    outer.SetEnabled(false);
    log.Add("outer-begin", loop->TickCount());
    loop->Post([&] { log.Add("posted", loop->TickCount()); });
    loop->PumpFor(400);  // waits while handling events: other fires inside
    log.Add("outer-end", loop->TickCount());
  });
  other.SetEnabled(true);
  outer.SetEnabled(true);
  loop->Advance(500);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"outer-begin@50", "posted@50", "other@100", "other@200",
                                                 "other@300", "other@400", "outer-end@450", "other@500"}));
  EXPECT_EQ(loop->TickCount(), 500);
}

TEST(LoopPump, BlockForHandlesNothingAndLateTimersFireOnce) {
  auto loop = Loop::Virtual(0);
  int fired = 0, posted = 0;
  Timer t(
      *loop, [&] { ++fired; }, 10);
  t.SetEnabled(true);
  loop->Post([&] { ++posted; });
  loop->BlockFor(95);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(loop->TickCount(), 95);
  // The thread was blocked through nine periods: the timer fires once, late,
  // and then keeps its period from there.
  loop->Advance(0);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(posted, 1);
  loop->Advance(10);
  EXPECT_EQ(fired, 2);
}

TEST(LoopPump, PostedWorkRunsInOrderAndWorkPostedByItWaitsAnIteration) {
  auto loop = Loop::Virtual(0);
  std::vector<int> order;
  loop->Post([&] {
    order.push_back(1);
    loop->Post([&] { order.push_back(3); });
  });
  loop->Post([&] { order.push_back(2); });
  loop->RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  loop->RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(LoopClock, VirtualTimeOfDayFollowsTheTickCount) {
  auto loop = Loop::Virtual(86'399'500);
  EXPECT_DOUBLE_EQ(loop->TimeOfDay(), 86399.5);
  loop->Advance(600);  // past midnight
  EXPECT_NEAR(loop->TimeOfDay(), 0.1, 1e-9);
}

// The real loop: a pipe becomes readable while PumpFor waits, and the wait
// ends at its time, not before.
TEST(LoopReal, WatchFiresDuringPumpAndPumpLastsItsTime) {
  Loop loop;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string got;
  int id = loop.Watch(p[0], WatchEvents::Read, [&](WatchEvents) {
    char buf[16];
    ssize_t n = read(p[0], buf, sizeof buf);
    if (n > 0) got.append(buf, n);
  });
  ASSERT_EQ(write(p[1], "hi", 2), 2);
  int64_t start = loop.TickCount();
  loop.PumpFor(30);
  EXPECT_GE(loop.TickCount() - start, 30);
  EXPECT_EQ(got, "hi");
  loop.Unwatch(id);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  loop.PumpFor(1);
  EXPECT_EQ(got, "hi");
  close(p[0]);
  close(p[1]);
}

// A watch on a hung-up descriptor that asks for nothing must not wake the
// loop: PumpFor then spends its time in one sleep, not in a spin.
TEST(LoopReal, WatchAskingForNothingDoesNotSpin) {
  Loop loop;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[1]);  // p[0] now reports a hang-up
  int calls = 0;
  int id = loop.Watch(p[0], WatchEvents::Read, [&](WatchEvents) { ++calls; });
  loop.ChangeWatch(id, WatchEvents{});
  struct Counter : EventSource {
    int Fd() const override { return fd; }
    void Dispatch(bool) override { ++iterations; }
    int fd = -1;
    int iterations = 0;
  } counter;
  int q[2];
  ASSERT_EQ(pipe(q), 0);
  counter.fd = q[0];  // never readable: only counts iterations
  loop.AddSource(&counter);
  loop.PumpFor(30);
  EXPECT_EQ(calls, 0);
  EXPECT_LE(counter.iterations, 3);
  loop.RemoveSource(&counter);
  loop.Unwatch(id);
  close(p[0]);
  close(q[0]);
  close(q[1]);
}

// A source is told whether its own descriptor woke the loop, so it can leave
// the descriptor alone on the wakeups of timers (the display connection is
// then not read 20 times a second for nothing).
TEST(LoopReal, SourceLearnsWhetherItsDescriptorIsReadable) {
  Loop loop;
  struct Source : EventSource {
    int Fd() const override { return fd; }
    void Dispatch(bool readable) override { seen.push_back(readable); }
    int fd = -1;
    std::vector<bool> seen;
  } source;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  source.fd = p[0];
  loop.AddSource(&source);
  Timer t(loop, {}, 1);
  t.SetEnabled(true);
  loop.RunOnce(20);  // woken by the timer only
  ASSERT_FALSE(source.seen.empty());
  EXPECT_FALSE(source.seen.back());
  ASSERT_EQ(write(p[1], "x", 1), 1);
  loop.RunOnce(20);
  EXPECT_TRUE(source.seen.back());
  char c;
  ASSERT_EQ(read(p[0], &c, 1), 1);
  source.fd = -1;  // no descriptor this time: never "readable"
  ASSERT_EQ(write(p[1], "x", 1), 1);
  loop.RunOnce(0);
  EXPECT_FALSE(source.seen.back());
  loop.RemoveSource(&source);
  close(p[0]);
  close(p[1]);
}

TEST(LoopReal, RunSleepsUntilTheTimerAndQuits) {
  Loop loop;
  int fired = 0;
  Timer t(loop, {}, 5);
  t.OnTimer([&] {
    if (++fired == 3) loop.Quit(7);
  });
  t.SetEnabled(true);
  int64_t start = loop.TickCount();
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(fired, 3);
  EXPECT_GE(loop.TickCount() - start, 15);
}

TEST(LoopVirtual, RunJumpsFromDeadlineToDeadline) {
  auto loop = Loop::Virtual(0);
  std::vector<int64_t> at;
  Timer t(*loop, {}, 250);
  t.OnTimer([&] {
    at.push_back(loop->TickCount());
    if (at.size() == 3) loop->Quit(5);
  });
  t.SetEnabled(true);
  EXPECT_EQ(loop->Run(), 5);
  EXPECT_EQ(at, (std::vector<int64_t>{250, 500, 750}));
  t.SetEnabled(false);
  EXPECT_EQ(loop->Run(), 0);  // nothing left that could happen: returns
  EXPECT_EQ(loop->TickCount(), 750);
}

class CountingSource : public EventSource {
 public:
  int Fd() const override { return fd; }
  void Dispatch(bool) override { ++calls; }
  int fd = -1;
  int calls = 0;
};

TEST(LoopSources, SourceIsDispatchedEveryIterationUntilRemoved) {
  auto loop = Loop::Virtual(0);
  CountingSource s;
  loop->AddSource(&s);
  loop->RunOnce(0);
  loop->RunOnce(0);
  EXPECT_EQ(s.calls, 2);
  loop->RemoveSource(&s);
  loop->RunOnce(0);
  EXPECT_EQ(s.calls, 2);
}

// A timer that sleeps while idle: the loop passes over its periods, hands
// them to the skip function before anything else runs, and fires it again on
// its own phase once it has work; ties with other timers keep the order the
// timer would have had.
TEST(LoopTimer, IdleTimerSleepsAndComesBackOnItsPhase) {
  auto loop = Loop::Virtual(0);
  Log log;
  bool work = false;
  int64_t skipped = 0;
  std::vector<int64_t> skipCalls;
  Timer tick(*loop, [&] { log.Add("tick", loop->TickCount()); }, 50);
  tick.SkipWhileIdle([&] { return !work; }, [&](int64_t n) {
    skipped += n;
    skipCalls.push_back(n);
  });
  tick.SetEnabled(true);
  // Another timer wakes the loop every 1000 ms (a keep-alive).
  Timer other(*loop, [&] { log.Add("other", loop->TickCount()); }, 1000);
  other.SetEnabled(true);
  loop->Advance(2500);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"other@1000", "other@2000"}));
  // Ticks at 50 .. 2500: the one due with "other" (1000, 2000) and at the
  // end of the step come due while the loop is awake anyway.
  EXPECT_EQ(skipped, 50);
  EXPECT_EQ(skipCalls, (std::vector<int64_t>{19, 1, 19, 1, 9, 1}));

  // Work arrives at 2513 through the loop: the tick fires at 2550, not 2563.
  log.lines.clear();
  loop->Advance(13);
  loop->Post([&] { work = true; });
  loop->Advance(90);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"tick@2550", "tick@2600"}));
  EXPECT_EQ(skipped, 50);

  // Idle again: no firing; the tie at 3000 keeps the timer's order (it
  // fired last at 2950, after "other" was armed at 2000: "other" first).
  work = false;
  log.lines.clear();
  loop->Advance(337);  // 2940
  work = true;
  loop->Advance(60);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"tick@2950", "other@3000", "tick@3000"}));
}

// A keep-alive that only queues work for the tick: while the tick sleeps the
// loop wakes once for both, on the tick's period, and the keep-alive keeps
// its own phase.
TEST(LoopTimer, ATimerFiringWithASleepingTickWakesTheLoopOnceForBoth) {
  auto loop = Loop::Virtual(0);
  Log log;
  int queued = 0;
  Timer tick(*loop, [&] {
    log.Add(queued ? "send" : "tick", loop->TickCount());
    queued = 0;
  }, 50);
  tick.SkipWhileIdle([&] { return queued == 0; }, [](int64_t) {});
  Timer keepAlive(*loop, [&] {
    ++queued;
    log.Add("queue", loop->TickCount());
  }, 1000);
  loop->Advance(30);
  tick.SetEnabled(true);  // periods at 80, 130, ...
  loop->Advance(10);
  keepAlive.SetEnabled(true);  // due at 1040, 2040, ...
  keepAlive.FireWith(&tick);
  int wakes = 0;
  struct Counter : platform::EventSource {
    int* n;
    explicit Counter(int* k) : n(k) {}
    void Dispatch(bool) override { ++*n; }
  } counter(&wakes);
  loop->AddSource(&counter);
  loop->Advance(3100);
  loop->RemoveSource(&counter);
  // Queued on the tick's period after its due time, sent in the same stop.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"queue@1080", "send@1080", "queue@2080", "send@2080",
                                                 "queue@3080", "send@3080"}));
  // The virtual loop stops once a deadline (three), and once at the end of
  // the step, the first stop included.
  EXPECT_EQ(wakes, 5);

  // Awake (work the tick has not done yet), the keep-alive fires at its own time.
  log.lines.clear();
  queued = 5;
  tick.SkipWhileIdle({}, {});
  loop->Advance(1000);  // 3140 to 4140
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.front(), "send@3180");
  auto has = [&](const char* line) { return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end(); };
  EXPECT_TRUE(has("queue@4040"));
  EXPECT_TRUE(has("send@4080"));
}

// A loop woken late (here after a blocking wait) hands the sleeping tick only
// the periods before the first other timer that came due: the tick periods
// after it run, and find what that timer left.
TEST(LoopTimer, AWakeUpLateCountsAsIdleOnlyThePeriodsBeforeAnotherTimerCameDue) {
  auto loop = Loop::Virtual(0);
  Log log;
  bool queued = false;
  int64_t skipped = 0;
  Timer tick(*loop, [&] {
    log.Add(queued ? "send" : "tick", loop->TickCount());
    queued = false;
  }, 50);
  tick.SkipWhileIdle([&] { return !queued; }, [&](int64_t n) { skipped += n; });
  Timer keepAlive(*loop, [&] {
    queued = true;
    log.Add("queue", loop->TickCount());
  }, 1000);
  tick.SetEnabled(true);
  keepAlive.SetEnabled(true);
  loop->Advance(990);
  skipped = 0;
  loop->BlockFor(200);  // to 1190: the keep-alive was due at 1000
  loop->Advance(0);
  // Periods 1000 .. 1150 ran after the keep-alive: the first sent.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"queue@1190", "send@1190"}));
  EXPECT_EQ(skipped, 0) << "no period at or after 1000 counted as idle";
}

TEST(LoopTimer, IdleTimerStaysAwakeWhileWorkIsPosted) {
  auto loop = Loop::Virtual(0);
  Log log;
  Timer tick(*loop, [&] { log.Add("tick", loop->TickCount()); }, 50);
  int64_t skipped = 0;
  tick.SkipWhileIdle([] { return true; }, [&](int64_t n) { skipped += n; });
  tick.SetEnabled(true);
  // Posted work runs at the next stop; with the timer asleep there would be
  // none before the end of the step.
  std::vector<int64_t> ran;
  loop->Post([&] { loop->Post([&] { ran.push_back(loop->TickCount()); }); });
  loop->Advance(500);
  EXPECT_EQ(ran, (std::vector<int64_t>{50}));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(skipped, 10);
}

}  // namespace
}  // namespace platform

namespace {

volatile std::sig_atomic_t g_before = 0;
void Before(int sig) { g_before = sig; }

}  // namespace

// SIGTERM and SIGINT reach the program as loop events, at once, and the
// handlers that were there before come back afterwards.
TEST(StopSignals, ASignalRunsTheHandlerOnTheLoopAndTheOldHandlerComesBack) {
  struct sigaction mine {}, old {};
  mine.sa_handler = Before;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &mine, &old), 0);
  platform::Loop loop;
  int stops = 0;
  {
    platform::StopSignals signals(loop, [&] { ++stops; });
    ASSERT_TRUE(signals.Ok());
    platform::StopSignals second(loop, [] {});
    EXPECT_FALSE(second.Ok()) << "one at a time";
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_EQ(stops, 0) << "nothing runs inside the signal handler";
    loop.RunOnce(5000);  // the pipe is readable already: no wait
    EXPECT_EQ(stops, 1) << "both signals in one wake-up";
    raise(SIGTERM);
    loop.RunOnce(5000);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(g_before, 0);
  }
  raise(SIGTERM);
  EXPECT_EQ(g_before, SIGTERM) << "the earlier handler is back";
  EXPECT_EQ(stops, 2);
  sigaction(SIGTERM, &old, nullptr);
}
