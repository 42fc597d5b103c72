// Leaving the table for real: seated between games, the lobby's leave order
// (1024) makes the table tell the server, delete its records file and wait
// minimised; Escape opens the exit dialog, whose leave button does the same
// and restores the lobby.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "support/e2e_harness.h"

namespace {

using e2e::json;

class LeaveE2E : public e2e::BotTableTest {
 protected:
  LeaveE2E() : BotTableTest("tarnel-leave-e2e", TARNEL_BIN_DIR) {}

  // Seated between games, with a records file from earlier games.
  void Seat() {
    StartServer(20, 11);
    StartLobby("Quillmere", false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until([&] { return server_.Count("alice sits at seat") > 0; }, 20000)) << server_.Log();
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          // The own seat comes with the player's own information.
          return s.value("g_bSeated", false) && !s.value("g_bInGame", true) && s["custom"][0]["seat"] != 0;
        },
        20000));
    records_ = dir_ + "/program/info.qm";
    std::ofstream(records_) << "[1]\r\nx=1\r\n";
  }

  bool Left() {
    return Until([&] { return server_.Count("alice leaves seat") > 0; }, 10000);
  }
  bool TableMinimised() {
    const json dump = automation_.Request({{"cmd", "dump"}});
    const json* f = e2e::FindForm(dump, "MainForm");
    return f && f->value("minimized", false);
  }

  std::string records_;
};

TEST_F(LeaveE2E, TheLobbysLeaveOrderLeavesTheTable) {
  Seat();
  if (HasFatalFailure()) return;
  // What the lobby's "post 1024" sends: message 1024 to the table's window.
  platform::Loop loop;
  std::string why;
  auto link = platform::OpenUnixLobbyLink(loop, dir_ + "/quillmere", &why);
  ASSERT_TRUE(link) << why;
  ASSERT_TRUE(link->Post("Tarnel", 1024, 0, 0));
  ASSERT_TRUE(Left()) << server_.Log();
  EXPECT_TRUE(Until([&] { return !std::filesystem::exists(records_); }, 5000));
  EXPECT_TRUE(Until([&] { return TableMinimised(); }, 5000));
  // The table waits for the lobby: the lobby (which ends with its table)
  // still runs, and the table still answers.
  int status = 0;
  EXPECT_EQ(::waitpid(lobby_.pid, &status, WNOHANG), 0);
  EXPECT_TRUE(automation_.Ok({{"cmd", "state"}}));
}

TEST_F(LeaveE2E, EscapeOpensTheExitDialogAndItsLeaveButtonLeaves) {
  Seat();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(automation_.Ok({{"cmd", "key"}, {"widget", "Pic1"}, {"key", "Escape"}}));
  const json dump = automation_.Request({{"cmd", "dump"}});
  ASSERT_TRUE(e2e::FormVisible(dump, "frmExit"));
  const json* question = e2e::FindWidget(dump, "frmExit", "Image_exit1");
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->value("visible", false));
  const size_t restoresBefore = lobby_.Matching("recv 274 61728").size();
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "frmExit.pbCloseMe"}}));
  ASSERT_TRUE(Left()) << server_.Log();
  EXPECT_FALSE(std::filesystem::exists(records_));
  EXPECT_TRUE(Until([&] { return lobby_.Matching("recv 274 61728").size() > restoresBefore; }, 5000))
      << lobby_.Log();
  EXPECT_TRUE(TableMinimised());
  EXPECT_FALSE(e2e::FormVisible(automation_.Request({{"cmd", "dump"}}), "frmExit"));
}

}  // namespace
