// The table's windows on a real X server with a window manager (Xvfb and
// openbox), checked through the automation endpoint and through the X
// server's own view (xdotool, xwininfo, xprop): the boss key from the real
// keyboard iconifies the table and minimises the lobby, restoring it ends
// the away state; the borderless windows (the table by its drag strip, the
// rules, record and settlement windows by their bodies) follow the mouse;
// the notice dialog floats on top, semi-transparent. The X server has no
// GPU: the windows draw with SDL's software renderer, not OpenGL on a
// processor rasterizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/e2e_harness.h"
#include "support/run_command.h"

namespace {

using e2e::json;

bool Installed(const char* path) {
  return ::access(path, X_OK) == 0;
}

class WindowManagerE2E : public e2e::BotTableTest {
 protected:
  WindowManagerE2E() : BotTableTest("tarnel-wm-e2e", TARNEL_BIN_DIR) {}

  void SetUp() override {
    for (const char* tool :
         {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/xprop"})
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
    BotTableTest::SetUp();
    // Xvfb picks a free display and names it on its standard output.
    ASSERT_TRUE(xvfb_.Start(
        {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}));
    for (int k = 0; k < 100 && xvfb_.lines.empty(); ++k) xvfb_.Poll(100);
    ASSERT_FALSE(xvfb_.lines.empty()) << "Xvfb did not start";
    ASSERT_NE(xvfb_.lines[0].find_first_of("0123456789"), std::string::npos) << xvfb_.lines[0];
    display_ = ":" + xvfb_.lines[0];
    // openbox announces itself on the root window once it manages it.
    auto managed = [&] {
      return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    };
    for (int attempt = 0; attempt < 3 && !managed(); ++attempt) {
      wm_.Stop();
      wm_ = e2e::Child{};
      ASSERT_TRUE(wm_.Start({"/usr/bin/openbox"}, {{"DISPLAY", display_}}));
      Until(managed, 5000);
    }
    ASSERT_TRUE(managed()) << "openbox does not manage " << display_;
  }
  void TearDown() override {
    BotTableTest::TearDown();
    wm_.Stop();
    xvfb_.Stop();
  }

  // Runs an X client (fixed arguments only) on the test's display.
  std::string X(const std::string& command) {
    return tarnel_test::RunCommand("DISPLAY=" + display_ + " " + command).out;
  }
  // The X window of a form, found by its caption.
  std::string Window(const std::string& caption) {
    std::string id;
    Until(
        [&] {
          id = X("xdotool search --onlyvisible --name '^" + caption + "$'");
          return !id.empty();
        },
        5000);
    return id.substr(0, id.find('\n'));
  }
  // Where the X server has the window (its absolute upper-left corner).
  std::pair<int, int> XPosition(const std::string& window) {
    const std::string info = X("xwininfo -id " + window);
    auto field = [&](const char* name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::string(name).size());
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:")};
  }
  std::pair<int, int> ModelPosition(const std::string& form) {
    const json dump = automation_.Request({{"cmd", "dump"}});
    const json* f = e2e::FindForm(dump, form);
    return f ? std::pair<int, int>{f->value("left", -1), f->value("top", -1)} : std::pair<int, int>{-1, -1};
  }
  std::string WmState(const std::string& window) {
    const std::string s = X("xprop -id " + window + " WM_STATE");
    return s.find("Iconic") != std::string::npos   ? "Iconic"
           : s.find("Normal") != std::string::npos ? "Normal"
                                                   : s;
  }
  json State() { return automation_.Request({{"cmd", "state"}}); }
  int LobbyCount(const char* text) {
    lobby_.Poll(0);
    return lobby_.Count(text);
  }
  // Presses the left button at (x, y) on the screen, moves by (dx, dy) in
  // five steps and releases; the window follows the pointer while it moves.
  // The steps are relative motions, as a mouse makes them (a pointer warped
  // to absolute places while the window holds it does not report motion).
  void Drag(int x, int y, int dx, int dy) {
    X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    ::usleep(250000);
    // The table takes the drag's starting point when it handles the press:
    // the moves come after that.
    X("xdotool mousedown 1");
    ::usleep(400000);
    for (int k = 0; k < 5; ++k) {
      X("xdotool mousemove_relative " + std::to_string(dx / 5) + " " + std::to_string(dy / 5));
      ::usleep(100000);
    }
    X("xdotool mouseup 1");
    ::usleep(300000);
  }
  // A window that moved on the X server, and its form knows where it is now
  // (one dump each: a dump of every form is slow on a busy machine).
  void ExpectDragged(const std::string& form, const std::string& window, int x, int y) {
    const auto before = XPosition(window);
    ASSERT_GE(before.first, 0) << form;
    Drag(before.first + x, before.second + y, 60, 40);
    const auto after = XPosition(window);
    EXPECT_GT(after.first, before.first) << form;
    EXPECT_GT(after.second, before.second) << form;
    EXPECT_EQ(after, ModelPosition(form)) << form;
  }

  e2e::Child xvfb_, wm_;
  std::string display_;
};

TEST_F(WindowManagerE2E, BossKeyRestoreDragAndTheFloatingNotice) {
  keepServerInput_ = true;
  StartServer(20, 5);
  const std::string frameLog = dir_ + "/frames.log";
  StartLobby("Quillmere", false,
             {{"SDL_VIDEODRIVER", "x11"},
              {"DISPLAY", display_},
              {"TARNEL_SCREEN", "1280x1024"},
              {"TARNEL_FRAME_LOG", frameLog}});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until([&] { return server_.Count("alice sits at seat") > 0; }, 20000)) << server_.Log();
  const std::string table = Window("Tarnel");
  ASSERT_FALSE(table.empty()) << X("xwininfo -root -tree");
  std::string renderers;
  std::ifstream log(frameLog);
  for (std::string line; std::getline(log, line);)
    if (line.rfind("renderer ", 0) == 0) renderers += line + "\n";
  EXPECT_NE(renderers.find("renderer MainForm software\n"), std::string::npos) << renderers;
  // A framed 1040 x 796 window at the screen's corner; showing it minimised
  // the lobby.
  EXPECT_NE(X("xwininfo -id " + table).find("Width: 1040"), std::string::npos);
  EXPECT_EQ(WmState(table), "Normal");
  EXPECT_GT(LobbyCount("recv 274 61472"), 0);

  // F1 from the real keyboard on the card canvas.
  const int minimisedBefore = LobbyCount("recv 274 61472");
  X("xdotool mousemove 500 400 click 1");
  ::usleep(300000);
  X("xdotool key F1");
  ASSERT_TRUE(Until([&] { return WmState(table) == "Iconic"; }, 5000)) << WmState(table);
  EXPECT_EQ(State().value("g_nPlayTime", -1), 0);
  EXPECT_TRUE(State().value("g_bAway", false));
  EXPECT_GT(LobbyCount("recv 274 61472"), minimisedBefore);
  // The window manager restores it: the away state ends.
  X("xdotool windowactivate " + table);
  ASSERT_TRUE(Until([&] { return WmState(table) == "Normal"; }, 5000));
  EXPECT_TRUE(Until([&] { return State().value("g_nPlayTime", -1) == 10; }, 5000));
  EXPECT_FALSE(State().value("g_bAway", true));

  // The table by its drag strip (LbMove, right of the icon along the top
  // edge), the rules and the record windows by their bodies.
  ExpectDragged("MainForm", table, 400, 10);
  // The rules, record and settlement windows, each by its title strip.
  for (const auto& [button, form] : {std::pair<const char*, const char*>{"AnNiu(7)", "rule"},
                                     {"AnNiu(6)", "Hero"},
                                     {"AnNiu(5)", "Score"}}) {
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", button}}));
    const std::string window = Window(form);
    ASSERT_FALSE(window.empty()) << form;
    ExpectDragged(form, window, 200, 12);
  }

  // A server notice: the notice dialog on top of everything, at 200 of 255.
  ASSERT_TRUE(server_.Write("notice alice 服务器维护中\n"));
  const std::string notice = Window("frmOtherExit");
  ASSERT_FALSE(notice.empty());
  EXPECT_NE(X("xprop -id " + notice + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  const std::string opacity = X("xprop -id " + notice + " _NET_WM_WINDOW_OPACITY");
  const size_t eq = opacity.find('=');
  ASSERT_NE(eq, std::string::npos) << opacity;
  const double alpha = std::strtod(opacity.c_str() + eq + 1, nullptr) / 4294967295.0;
  EXPECT_NEAR(alpha, 200.0 / 255.0, 0.01);
}

}  // namespace
