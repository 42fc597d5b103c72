// The lobby window's parts without a display: the join fields made into
// launch options, the words for why a table ended, the remembered fields
// (never a password) and the window's answers on the lobby link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "lobby/link/launch.h"
#include "lobby/window/join.h"
#include "lobby/window/lobby_window.h"
#include "lobby/window/settings.h"
#include "platform/loop.h"
#include "support/recording_lobby_link.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/tarnel-lobbywin-unit-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LobbyJoin, FieldsBecomeTheLaunchLine) {
  std::string why;
  auto o = lobby::JoinOptions({" 127.0.0.2:4100 ", "alice", "pw 1", ""}, "/opt/tarnel", &why);
  EXPECT_FALSE(o) << "a blank in the password cannot travel in the login message";
  o = lobby::JoinOptions({" 127.0.0.2:4100 ", "alice", "pw1", "socks5://u:s@127.0.0.1:1080"}, "/opt/tarnel", &why);
  ASSERT_TRUE(o) << why;
  EXPECT_EQ(lobby::CommandLine(*o), "alice$pw1$127.0.0.2$4100$Tarnel$5$127.0.0.1$1080$u$s$0$Quillmere$Tarnel - Tarnel$0$0$");
  EXPECT_EQ(o->client, std::vector<std::string>{"/opt/tarnel"});

  // Each refusal names what to fix, in both languages.
  struct Case {
    lobby::JoinFields f;
    const char* says;
  };
  for (const Case& k : {Case{{"", "alice", "pw", ""}, "主机:端口"},
                        Case{{"h:1", "", "pw", ""}, "账号和密码"},
                        Case{{"h:1", "alice", "", ""}, "账号和密码"},
                        Case{{"h", "alice", "pw", ""}, "port 1-65535"},
                        Case{{"h:70000", "alice", "pw", ""}, "port 1-65535"},
                        Case{{"h:1", "alice", "pw", "http://p:1"}, "socks5://"},
                        Case{{"h:1", "al$ce", "pw", ""}, "'$'"},
                        Case{{"h:1", "alice", "12345678901234567", ""}, "1-16"}}) {
    why.clear();
    EXPECT_FALSE(lobby::JoinOptions(k.f, "t", &why)) << k.f.server << " " << k.f.account;
    EXPECT_NE(why.find(k.says), std::string::npos) << why;
    EXPECT_NE(why.find('\n'), std::string::npos) << "Chinese, then English: " << why;
  }
}

TEST(LobbyJoin, WhyTheTableEnded) {
  struct Case {
    lobby::TableSeen seen;
    int status;
    const char* says;
  };
  lobby::TableSeen loginWritten;
  loginWritten.queries = 1;
  lobby::TableSeen refusedByLink = loginWritten;
  refusedByLink.refusalAfterLogin = true;
  lobby::TableSeen seated;
  seated.queries = 2;
  lobby::TableSeen unreachable;
  unreachable.unreachable = true;
  unreachable.server = "127.0.0.2:4100";
  lobby::TableSeen left = seated;
  left.left = true;
  lobby::TableSeen serverGone = seated;
  serverGone.serverGone = true;
  for (const Case& k : {Case{loginWritten, lobby::kExitLoginRefused, "wrong account or password"},
                        Case{loginWritten, lobby::kExitNoSeat, "no seat is free"},
                        // A table that only says it with the lobby link.
                        Case{refusedByLink, 0, "Login refused"},
                        Case{seated, 0, "The table was closed"},
                        Case{lobby::TableSeen{}, 0, "before it reached the server"},
                        Case{unreachable, 143, "127.0.0.2:4100 could not be reached"},
                        Case{left, 137, "You left the table"},
                        Case{serverGone, 143, "practice server stopped"},
                        Case{seated, 139, "crashed (signal 11)"},
                        Case{lobby::TableSeen{}, 127, "could not be started"},
                        Case{seated, 1, "exit status 1"}}) {
    const std::string why = lobby::WhyTableEnded(k.seen, k.status);
    EXPECT_NE(why.find(k.says), std::string::npos) << k.status << ": " << why;
  }
}

TEST(LobbyRemembered, KeepsTheFieldsButNoPassword) {
  TempDir dir;
  const fs::path file = dir.path / "cfg" / "tarnel" / "lobby.ini";
  EXPECT_EQ(lobby::LoadRemembered(file), lobby::Remembered{});
  std::string error;
  ASSERT_TRUE(lobby::SaveRemembered(file, {"127.0.0.2:4100", "alice", "socks5://pu:proxysecret@127.0.0.1:1081"},
                                    &error))
      << error;
  EXPECT_EQ(lobby::LoadRemembered(file),
            (lobby::Remembered{"127.0.0.2:4100", "alice", "socks5://pu@127.0.0.1:1081"}));
  EXPECT_EQ(Slurp(file).find("proxysecret"), std::string::npos) << Slurp(file);
  // Private: the folder made for it and the file.
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A line break cannot start a key of its own.
  ASSERT_TRUE(lobby::SaveRemembered(file, {"h:1\nPassword=x", "bob", ""}));
  EXPECT_EQ(lobby::LoadRemembered(file).account, "bob");
  EXPECT_EQ(Slurp(file).find("\nPassword"), std::string::npos) << Slurp(file);

  for (auto [url, kept] : {std::pair{"socks5://u:p@h:1", "socks5://u@h:1"},
                           std::pair{"socks5://u@h:1", "socks5://u@h:1"},
                           std::pair{"socks5://h:1", "socks5://h:1"},
                           std::pair{"socks5://u:p:q@h:1", "socks5://u@h:1"},
                           std::pair{"", ""}})
    EXPECT_EQ(lobby::ProxyWithoutPassword(url), kept) << url;
}

TEST(LobbyRemembered, FileFollowsXdgConfigHome) {
  const char* old = getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(lobby::RememberedFile(), "/x/cfg/tarnel/lobby.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(lobby::RememberedFile(), "/home/p/.config/tarnel/lobby.ini");
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// The window on a recording lobby link: it owns the caption the table looks
// for, answers as the stand-in does, and follows the table's restore and
// minimise.
TEST(LobbyWindowLink, AnswersTheTableAndFollowsItsCommands) {
  TempDir dir;
  auto loop = platform::Loop::Virtual();
  platform::ui::Desktop desktop;
  platform::RecordingLobbyLink link;
  lobby::WindowSetup setup;
  setup.programFolder = dir.path;
  lobby::LobbyWindow window(*loop, desktop, link, setup);
  std::string error;
  ASSERT_TRUE(window.Open(&error)) << error;
  window.Show();
  EXPECT_TRUE(link.Listening("Quillmere"));
  EXPECT_EQ(window.form.Caption(), "Quillmere");

  // A second lobby cannot take the caption.
  platform::ui::Desktop other;
  lobby::LobbyWindow second(*loop, other, link, setup);
  EXPECT_FALSE(second.Open(&error));

  link.windows.insert("Tarnel");
  ASSERT_TRUE(link.Deliver("Quillmere", {lobby::kQueryBusy, 0, 0}));
  ASSERT_EQ(link.posted.size(), 1u);
  EXPECT_EQ(link.posted[0].caption, "Tarnel");
  EXPECT_EQ(link.posted[0].message, (platform::WindowMessage{lobby::kInGame, 0, 0}));
  for (uint32_t code : {22u, 1024u, 1125u, 1126u}) link.Deliver("Quillmere", {code, 0, 0});
  EXPECT_EQ(link.posted.size(), 1u) << "only a 771 is answered";

  link.Deliver("Quillmere", {platform::WM_SYSCOMMAND, platform::SC_MINIMIZE, 0});
  EXPECT_TRUE(window.form.Minimized());
  link.Deliver("Quillmere", {platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0});
  EXPECT_FALSE(window.form.Minimized());

  // The widgets the automation endpoint finds; the password box masks.
  for (const char* name :
       {"txtServer", "txtAccount", "txtPassword", "txtProxy", "cmdPractice", "cmdJoin", "lblStatus"})
    EXPECT_NE(desktop.FindWidget(name), nullptr) << name;
  EXPECT_EQ(window.txtPassword->PasswordChar(), '*');

  // Without a table program beside the lobby nothing starts, and it says so.
  window.cmdJoin->on_click();
  EXPECT_FALSE(window.TableRunning());
  EXPECT_NE(window.lblStatus->Caption().find("is missing"), std::string::npos) << window.lblStatus->Caption();
}

TEST(LobbyWindowLink, RefusedFieldsStartNothingAndRememberNothing) {
  TempDir dir;
  const fs::path table = dir.path / "tarnel";
  std::ofstream(table) << "#!/bin/sh\nexit 0\n";
  fs::permissions(table, fs::perms::owner_all);
  auto loop = platform::Loop::Virtual();
  platform::ui::Desktop desktop;
  platform::RecordingLobbyLink link;
  lobby::WindowSetup setup;
  setup.programFolder = dir.path;
  setup.rememberedFile = dir.path / "lobby.ini";
  lobby::LobbyWindow window(*loop, desktop, link, setup);
  ASSERT_TRUE(window.Open(nullptr));
  window.txtServer->SetText("no port here");
  window.txtAccount->SetText("alice");
  window.txtPassword->SetText("pw12345");
  window.cmdJoin->on_click();
  EXPECT_FALSE(window.Busy());
  EXPECT_NE(window.lblStatus->Caption().find("host:port"), std::string::npos);
  EXPECT_FALSE(fs::exists(setup.rememberedFile));
}

// Table (and practice server) programs the window launches: shell scripts.
// The table says its process id through a FIFO once ready and then sleeps,
// ignoring SIGTERM when told to; Join goes with a proxy, so without the probe
// of the server.
class LobbyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setup.programFolder = dir.path;
    setup.loginWaitMs = 5000;
  }
  void WriteTable(bool ignoreTerm, int lifeSeconds = 600) {
    ready = dir.path / "ready";
    ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
    Script("tarnel", std::string(ignoreTerm ? "trap '' TERM\n" : "") + "echo $$ > '" + ready.string() +
                         "'\nexec sleep " + std::to_string(lifeSeconds) + "\n");
  }
  void Script(const std::string& name, const std::string& body) {
    const fs::path path = dir.path / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }
  void OpenWindow() {
    window = std::make_unique<lobby::LobbyWindow>(*loop, desktop, link, setup);
    ASSERT_TRUE(window->Open(nullptr));
  }
  // Clicks `button` and waits for the table program to be ready.
  void StartTable(platform::ui::Image* button) {
    const int fifo = open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    button->on_click();
    ASSERT_TRUE(window->TableRunning()) << window->lblStatus->Caption();
    pollfd p{fifo, POLLIN, 0};
    const int polled = poll(&p, 1, 10000);
    char buf[32] = {};
    const ssize_t n = polled == 1 ? read(fifo, buf, sizeof buf - 1) : -1;
    close(fifo);
    ASSERT_GT(n, 0) << "the table program did not start";
    pid = static_cast<pid_t>(std::atoi(buf));
    ASSERT_GT(pid, 0);
  }
  void Join(bool ignoreTerm, int lifeSeconds = 600) {
    WriteTable(ignoreTerm, lifeSeconds);
    OpenWindow();
    ASSERT_FALSE(HasFatalFailure());
    window->txtServer->SetText("127.0.0.1:9");
    window->txtAccount->SetText("alice");
    window->txtPassword->SetText("pw12345");
    window->txtProxy->SetText("socks5://127.0.0.1:1080");
    StartTable(window->cmdJoin);
  }
  // No table, the window free again, and its status saying `why`.
  void ExpectEndedSaying(const std::string& why) {
    EXPECT_FALSE(window->TableRunning());
    EXPECT_FALSE(window->Busy());
    EXPECT_NE(window->lblStatus->Caption().find(why), std::string::npos) << window->lblStatus->Caption();
  }
  // Running, and not yet reaped by the window.
  bool Alive() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  // Waits until the table program has ended, lets the window see it and
  // returns the exit status the window got (128 + the signal that ended
  // it), -1 when it has none. The window may have reaped it already: it
  // sees a table's end the moment it comes.
  int EndedWith() {
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);  // returns at once if reaped
    loop->Advance(0);
    return window->LastTableStatus().value_or(-1);
  }

  TempDir dir;
  fs::path ready;
  std::unique_ptr<platform::Loop> loop = platform::Loop::Virtual();
  platform::ui::Desktop desktop;
  platform::RecordingLobbyLink link;
  lobby::WindowSetup setup;
  std::unique_ptr<lobby::LobbyWindow> window;
  pid_t pid = -1;
};

// The lobby from the keyboard: Tab walks the four fields round, Return in
// any of them joins (here refused at once: no server given).
TEST_F(LobbyTableTest, TabWalksTheFieldsAndReturnJoins) {
  Script("tarnel", "exit 0\n");
  OpenWindow();
  ASSERT_FALSE(HasFatalFailure());
  window->Show();
  ASSERT_EQ(window->form.Focused(), window->txtServer);
  window->txtServer->SetText("127.0.0.1:6000");
  for (platform::ui::TextBox* next : {window->txtAccount, window->txtPassword, window->txtProxy, window->txtServer}) {
    desktop.KeyDown(window->form, platform::ui::key::kTab, 0);
    EXPECT_EQ(window->form.Focused(), next) << next->Name();
  }
  EXPECT_EQ(window->txtServer->Text(), "127.0.0.1:6000");  // Tab types nothing
  window->txtServer->SetText("");
  desktop.KeyDown(window->form, platform::ui::key::kTab, 0);
  desktop.KeyDown(window->form, platform::ui::key::kReturn, 0);
  EXPECT_FALSE(window->Busy());
  EXPECT_NE(window->lblStatus->Caption().find("Enter the server as host:port."), std::string::npos)
      << window->lblStatus->Caption();
}

// The lobby's close box stops the table it started (no table is left
// running without its lobby) before it says it quits.
TEST_F(LobbyTableTest, ClosingTheLobbyStopsItsTable) {
  Join(false);
  ASSERT_FALSE(HasFatalFailure());
  bool quit = false;
  window->on_quit = [&] {
    quit = true;
    EXPECT_FALSE(window->TableRunning());
  };
  window->form.on_close_request();
  EXPECT_TRUE(quit);
  EXPECT_FALSE(window->TableRunning());
  EXPECT_EQ(kill(pid, 0), -1) << "the table program is still there";
}

// Practice: a server that stops while the table plays closes the table, and
// the lobby says why; one that never starts starts no table.
TEST_F(LobbyTableTest, APracticeServerThatStopsClosesTheTable) {
  WriteTable(false, 10);  // ends by itself if it is never stopped
  const fs::path serverPid = dir.path / "server.pid";
  Script("tarnel-server", "echo $$ > '" + serverPid.string() + "'\necho 'listening on 127.0.0.1:5999'\nexec sleep 600\n");
  OpenWindow();
  ASSERT_FALSE(HasFatalFailure());
  StartTable(window->cmdPractice);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(window->lblStatus->Caption().find("Taking a seat at 127.0.0.1:5999"), std::string::npos)
      << window->lblStatus->Caption();
  std::ifstream in(serverPid);
  pid_t server = -1;
  in >> server;
  ASSERT_GT(server, 0);
  loop->Advance(1000);
  EXPECT_TRUE(Alive());
  ASSERT_EQ(kill(server, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(server), &info, WEXITED | WNOWAIT), 0);
  loop->Advance(0);  // the server's end is seen at once and stops the table
  EXPECT_EQ(EndedWith(), 128 + SIGTERM);
  ExpectEndedSaying("The practice server stopped.");
}

TEST_F(LobbyTableTest, APracticeServerThatDoesNotStartStartsNoTable) {
  WriteTable(false);
  Script("tarnel-server", "exit 1\n");  // as when its port is taken
  OpenWindow();
  ASSERT_FALSE(HasFatalFailure());
  window->cmdPractice->on_click();
  ExpectEndedSaying("The practice server did not start.");
}

// Seated, the window waits on events alone: on the virtual clock Run()
// returns at once with the time unchanged (no timer is left that could
// fire), and the table's end is seen the moment it comes.
TEST_F(LobbyTableTest, ASeatedTableLeavesTheWindowAsleepUntilItEnds) {
  Join(false, 5);  // a table that would end by itself: no hang if a timer is left
  ASSERT_FALSE(HasFatalFailure());
  link.windows.insert("Tarnel");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(link.Deliver("Quillmere", {lobby::kQueryBusy, 0, 0}));
  const int64_t before = loop->TickCount();
  loop->Run();
  EXPECT_EQ(loop->TickCount(), before);
  EXPECT_TRUE(window->TableRunning());
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(EndedWith(), 128 + SIGKILL);
  EXPECT_FALSE(window->TableRunning());
  EXPECT_FALSE(window->Busy());
}

// A table that never writes its login (it cannot reach the server through
// the proxy) and ignores SIGTERM: when the login wait is over the lobby asks
// it to stop, kills it two seconds later, and says the server could not be
// reached.
TEST_F(LobbyTableTest, ATableThatNeverLogsInIsStoppedAndKilledIfItMustBe) {
  Join(true);
  ASSERT_FALSE(HasFatalFailure());
  loop->Advance(4999);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(window->Busy());
  loop->Advance(1);  // the login wait is over: SIGTERM, which it ignores
  loop->Advance(1999);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(window->TableRunning());
  loop->Advance(1);
  EXPECT_EQ(EndedWith(), 128 + SIGKILL);
  ExpectEndedSaying("The server 127.0.0.1:9 could not be reached.");
}

// A seated table that hands the player back to the lobby stays behind (and
// would refuse the next table as a second instance): a second later the
// lobby asks it whether it is busy; "left" (1024) closes it, "in a game"
// (1125) keeps it.
class LobbyLeftBehindTest : public LobbyTableTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LobbyLeftBehindTest, ATableLeftBehindAfterTheRestoreIsClosedUnlessInAGame) {
  const uint32_t answer = GetParam();
  Join(false);
  ASSERT_FALSE(HasFatalFailure());
  link.windows.insert("Tarnel");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(link.Deliver("Quillmere", {lobby::kQueryBusy, 0, 0}));
  EXPECT_NE(window->lblStatus->Caption().find("Seated at 127.0.0.1:9."), std::string::npos);
  ASSERT_TRUE(link.Deliver("Quillmere", {platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0}));
  const size_t answered = link.posted.size();  // the two 1125 answers
  loop->Advance(999);
  EXPECT_EQ(link.posted.size(), answered);
  loop->Advance(1);
  ASSERT_EQ(link.posted.size(), answered + 1);
  EXPECT_EQ(link.posted.back().caption, "Tarnel");
  EXPECT_EQ(link.posted.back().message, (platform::WindowMessage{lobby::kQueryBusy, 0, 0}));
  ASSERT_TRUE(link.Deliver("Quillmere", {answer, 0, 0}));
  if (answer == lobby::kInGame) {
    loop->Advance(3000);
    EXPECT_TRUE(Alive());
    EXPECT_TRUE(window->TableRunning());
    return;
  }
  EXPECT_EQ(EndedWith(), 128 + SIGTERM);
  ExpectEndedSaying("You left the table");
}

INSTANTIATE_TEST_SUITE_P(Answers, LobbyLeftBehindTest, ::testing::Values(lobby::kLeft, lobby::kInGame),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           return i.param == lobby::kLeft ? std::string("Left") : std::string("InAGame");
                         });

}  // namespace
