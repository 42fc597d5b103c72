#include "lobby/link/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>

#include "platform/loop.h"

namespace {

// Waits until `pid` has ended, leaving it for the watch to see and the
// caller to reap.
void AwaitEnd(pid_t pid) {
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// A child's end reaches the loop as an event, once, and only after it
// happened; the watch may be dropped from inside its own call.
TEST(EndWatch, TellsTheLoopOnceWhenTheChildEnds) {
  auto loop = platform::Loop::Virtual();
  const pid_t child = lobby::Spawn({"/bin/sleep", "600"});
  ASSERT_GT(child, 0);
  int told = 0;
  std::unique_ptr<lobby::EndWatch> watch;
  watch = std::make_unique<lobby::EndWatch>(*loop, child, [&] {
    ++told;
    watch.reset();
  });
  ASSERT_TRUE(watch->Ok()) << "no pidfd on this kernel";
  loop->Advance(1000);
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(lobby::Reap(child));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  AwaitEnd(child);
  loop->Advance(0);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(watch, nullptr);
  EXPECT_EQ(lobby::Reap(child), 128 + SIGKILL);
  loop->Advance(1000);
  EXPECT_EQ(told, 1);
}

// Kept after the call and destroyed later, or never told: nothing is left
// on the loop, and a process that is not ours is not watched.
TEST(EndWatch, KeptOrDroppedUnseenItLeavesNothingBehind) {
  auto loop = platform::Loop::Virtual();
  const pid_t child = lobby::Spawn({"/bin/sh", "-c", "exit 3"});
  ASSERT_GT(child, 0);
  int told = 0;
  {
    lobby::EndWatch watch(*loop, child, [&] { ++told; });
    AwaitEnd(child);
    loop->Advance(0);
    EXPECT_EQ(told, 1);
    loop->Advance(0);
    EXPECT_EQ(told, 1) << "readable once it ended, yet told once";
  }
  EXPECT_EQ(lobby::Reap(child), 3);
  const pid_t other = lobby::Spawn({"/bin/sleep", "600"});
  ASSERT_GT(other, 0);
  { lobby::EndWatch unseen(*loop, other, [&] { ++told; }); }
  kill(other, SIGKILL);
  AwaitEnd(other);
  loop->Advance(0);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(lobby::Reap(other), 128 + SIGKILL);
  EXPECT_FALSE(lobby::EndWatch(*loop, 0, [] {}).Ok());
}

}  // namespace
