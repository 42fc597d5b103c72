/*
 * Tests per-program instance locks in a fresh temporary folder, the EndProgram unwinding, and the
 * path helpers. A second TryAcquire on a held name fails with heldElsewhere set and no error,
 * whether the holder is this process or a forked child, until the holder lets go or is killed. A
 * folder that does not exist gives an error instead. EndProgram throws ProgramEnded with its
 * status, and ResumeStep lets that through while carrying on after other exceptions.
 */
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/end_program.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"
#include "support/recording_message_boxes.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tarnel-inst-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder dir;
  auto first = InstanceLock::TryAcquire(dir.path, "tarnel");
  ASSERT_TRUE(first.lock) << first.error;
  // A second open of the same file in this process is a separate lock.
  auto second = InstanceLock::TryAcquire(dir.path, "tarnel");
  EXPECT_FALSE(second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_TRUE(second.error.empty());
  // Another name is another program.
  EXPECT_TRUE(InstanceLock::TryAcquire(dir.path, "lobby").lock);
  // Resetting the handle releases the lock, so the next acquire of the same name succeeds.
  first.lock.reset();
  EXPECT_TRUE(InstanceLock::TryAcquire(dir.path, "tarnel").lock);
}

TEST(InstanceLock, LockOfAKilledProcessIsReleased) {
  TempFolder dir;
  // The pipe makes the parent wait until the child reports that it holds the lock, so the parent's
  // check cannot run first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    auto held = InstanceLock::TryAcquire(dir.path, "tarnel");
    char c = held.lock ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();  // holds the lock until killed
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto whileAlive = InstanceLock::TryAcquire(dir.path, "tarnel");
  EXPECT_TRUE(whileAlive.heldElsewhere);
  // SIGKILL runs no cleanup in the child. Succeeding afterwards shows the lock is freed by the
  // process ending, not by code in the holder.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(InstanceLock::TryAcquire(dir.path, "tarnel").lock);
  close(ready[0]);
  close(ready[1]);
}

TEST(InstanceLock, MissingFolderIsAnErrorNotAnotherInstance) {
  auto a = InstanceLock::TryAcquire("/nonexistent-tarnel-folder", "tarnel");
  EXPECT_FALSE(a.lock);
  EXPECT_FALSE(a.heldElsewhere);
  EXPECT_FALSE(a.error.empty());
}

TEST(EndProgram, UnwindsWithTheStatus) {
  RecordingMessageBoxes boxes;
  // Before unwinding, the box is already recorded, so EndProgram leaves from nested code by
  // throwing and skips the FAIL below.
  auto deep = [&] {
    boxes.Show("警告", "本游戏需从游戏大厅中启动！");
    EndProgram(3);
  };
  try {
    deep();
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.Status(), 3);
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (RecordingMessageBoxes::Box{"警告", "本游戏需从游戏大厅中启动！"}));
}

TEST(EndProgram, ResumeStepGoesOnAfterAFailureButNotAfterTheEnd) {
  std::string ran;
  ResumeStep([&] {
    ran += "a";
    throw std::runtime_error("step failed");
  });
  ResumeStep([&] { ran += "b"; });
  EXPECT_EQ(ran, "ab");
  // Ending the program is not a failed step: it still unwinds to main().
  EXPECT_THROW(ResumeStep([] { EndProgram(4); }), ProgramEnded);
}

// MapSeparators turns each backslash into a slash. From the cases, SafeName trims outer blanks and
// rejects empty names, dots, slashes, backslashes, inner blanks, non-ASCII letters and
// 256-character names.
TEST(Paths, SeparatorsAndSafeNames) {
  EXPECT_EQ(MapSeparators("\\..\\common\\music\\a.wav"), "/../common/music/a.wav");
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  } cases[] = {
      {"voice_01", "voice_01"}, {"  Abc9 ", "Abc9"}, {"", nullptr},     {"../x", nullptr}, {"a/b", nullptr},
      {"a.b", nullptr},         {"a\\b", nullptr},   {"名字", nullptr}, {"a b", nullptr},
  };
  for (const auto& c : cases) {
    auto got = SafeName(c.in);
    if (c.out) {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.out);
    } else {
      EXPECT_FALSE(got) << c.in;
    }
  }
  EXPECT_FALSE(SafeName(std::string(256, 'a')));
  // ProgramFolder is the folder holding the running test binary.
  std::string f = ProgramFolder();
  EXPECT_TRUE(fs::exists(f + "/platform_instance_test")) << f;
}

}  // namespace
}  // namespace platform
