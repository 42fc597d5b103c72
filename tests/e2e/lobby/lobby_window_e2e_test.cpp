// The lobby window (tarnel-lobby without arguments) on SDL's dummy driver,
// driven through its automation endpoint, with the real table and server
// copied beside it as an installed lobby finds them: practice seats the
// player; a join says why it ended (server unreachable, wrong password,
// seat taken) and seats the player with the right password; the fields come
// back after a restart and the password is nowhere; the table's endpoint is
// its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/e2e_harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::AutomationClient;
using e2e::Child;
using e2e::Clock;
using e2e::json;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A port nothing listens on.
int ClosedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port. Closing the socket right after
  // reading the port back leaves nothing listening there, so a join to it must report that the
  // server could not be reached.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The pids of a process's children, and a process's program name.
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> found;
  // Reads the children list of the main thread, so only direct children of the process are found.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t p;
  while (in >> p) found.push_back(p);
  return found;
}
std::string ProgramOf(pid_t pid) {
  std::error_code ec;
  // If the exe link cannot be read, the path is empty and so is the name returned.
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename();
}

class LobbyWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnel-lobbywin-e2e-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    fs::permissions(dir_, fs::perms::owner_all);
    // An installed lobby: its programs beside it, found from its own folder.
    fs::create_directory(dir_ / "program");
    for (const char* name : {"tarnel-lobby", "tarnel", "tarnel-server"})
      fs::copy_file(e2e::Bin(name), dir_ / "program" / name);
    std::error_code ec;
    fs::create_directory_symlink(fs::absolute(e2e::Bin("tarnel")).parent_path() / ".." / "common",
                                 dir_ / "common", ec);
    for (auto [name, pw] : {std::pair{"alice", "pw12345"}, std::pair{"bob", "bobpw99"}}) {
      Child add;
      // The server's --add-account reads the password from standard input, hence the trailing
      // newline; the accounts file is the one StartServer later passes to --accounts.
      ASSERT_TRUE(add.Start({e2e::Bin("tarnel-server"), "--add-account", (dir_ / "accounts").string(), name}, {},
                            std::string(pw) + "\n"));
      ASSERT_EQ(add.Wait(), 0);
      add.Stop();
    }
  }
  void TearDown() override {
    lobby_.Stop();
    server_.Stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void StartServer() {
    // Listening on port 0 lets the server pick its port, so the real address has to be read from
    // its first printed line.
    ASSERT_TRUE(server_.Start({e2e::Bin("tarnel-server"), "--listen", "127.0.0.1:0", "--bots", "--accounts",
                               (dir_ / "accounts").string(), "--think-ms", "50", "--seed", "7"},
                              {}));
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && server_.lines.empty()) server_.Poll(100);
    ASSERT_FALSE(server_.lines.empty());
    const std::string& first = server_.lines[0];
    // The first line must begin with "listening on "; the rest of it becomes serverAddress_, used
    // by every join and log check.
    ASSERT_EQ(first.rfind("listening on ", 0), 0u) << first;
    serverAddress_ = first.substr(std::string("listening on ").size());
  }

  // The lobby with its standard error on its standard output, so the test
  // reads everything it prints.
  void StartLobby(bool tableEndpoint = true) {
    // The dummy SDL drivers let the window run without a display. XDG_CONFIG_HOME places lobby.ini
    // under dir_/cfg, where the test reads it later. An empty TARNEL_TABLE_AUTOMATION is how the
    // lobby is told to give the table no endpoint.
    std::vector<std::pair<std::string, std::string>> env = {
        {"XDG_RUNTIME_DIR", dir_.string()},       {"XDG_CONFIG_HOME", (dir_ / "cfg").string()},
        {"SDL_VIDEODRIVER", "dummy"},             {"SDL_AUDIODRIVER", "dummy"},
        {"TARNEL_SCREEN", "1024x768"},            {"TARNEL_AUTOMATION", (dir_ / "lobby.sock").string()},
        {"TARNEL_TABLE_AUTOMATION", tableEndpoint ? (dir_ / "table.sock").string() : ""}};
    ASSERT_TRUE(
        lobby_.Start({"/bin/sh", "-c", "exec \"$0\" 2>&1", (dir_ / "program" / "tarnel-lobby").string()}, env));
    lobbyEndpoint_ = std::make_unique<AutomationClient>();
    ASSERT_TRUE(lobbyEndpoint_->Connect((dir_ / "lobby.sock").string(), 20000)) << Output();
  }
  void StopLobby() {
    lobby_.Stop();
    lobbyEndpoint_.reset();
  }

  std::string Output() {
    // Drains what the lobby has printed so far; pending holds a last line not yet ended by a
    // newline.
    lobby_.Poll(0);
    return lobby_.Log() + lobby_.pending;
  }
  json Widget(const std::string& name) {
    // Takes a fresh dump on every call. A widget that is not found gives a null json, so any
    // comparison against it fails.
    const json dump = lobbyEndpoint_->Request({{"cmd", "dump"}});
    const json* w = e2e::FindWidget(dump, "MainForm", name);
    return w ? *w : json();
  }
  std::string Status() {
    const json w = Widget("lblStatus");
    return w.is_object() ? w["caption"].get<std::string>() : "";
  }
  // Waits for lblStatus to hold `text`.
  bool StatusSays(const std::string& text, int timeoutMs = 30000) {
    // Checks every 100 ms for a substring of lblStatus. Meanwhile it drains both children's output
    // so neither blocks on a full pipe.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      lobby_.Poll(0);
      server_.Poll(0);
      if (Status().find(text) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  void Type(const std::string& widget, const std::string& text) {
    ASSERT_TRUE(lobbyEndpoint_->Ok({{"cmd", "text"}, {"widget", widget}, {"text", text}})) << widget;
    // Entering a box selects it, so the text replaces what was there.
    ASSERT_EQ(Widget(widget)["text"], widget == "txtPassword" ? std::string(text.size(), '*') : text);
  }
  void Join(const std::string& server, const std::string& account, const std::string& password) {
    Type("txtServer", server);
    Type("txtAccount", account);
    Type("txtPassword", password);
    ASSERT_TRUE(lobbyEndpoint_->Ok({{"cmd", "click"}, {"widget", "cmdJoin"}}));
  }
  // The table the lobby started, through its own endpoint, once seated.
  void ExpectSeatedTable(AutomationClient& table) {
    // Waits up to 20 s for the table's socket, then up to 20 s more for the table to report
    // g_bSeated. Only the first 300 characters of the last state are printed on failure.
    ASSERT_TRUE(table.Connect((dir_ / "table.sock").string(), 20000));
    const auto end = Clock::now() + std::chrono::seconds(20);
    json state;
    while (Clock::now() < end) {
      state = table.Request({{"cmd", "state"}});
      if (state.value("g_bSeated", false)) break;
      usleep(100000);
    }
    EXPECT_TRUE(state.value("g_bSeated", false)) << state.dump().substr(0, 300);
  }
  pid_t TablePid() {
    // Returns the first direct child of the lobby whose program is tarnel, or -1 if there is none.
    for (pid_t p : Children(lobby_.pid))
      if (ProgramOf(p) == "tarnel") return p;
    return -1;
  }

  fs::path dir_;
  std::string serverAddress_;
  Child server_, lobby_;
  std::unique_ptr<AutomationClient> lobbyEndpoint_;
};

TEST_F(LobbyWindowE2E, PracticeSeatsThePlayerAndEachEndpointStaysItsOwn) {
  StartLobby();
  // Practice needs no server, so no StartServer here.
  ASSERT_TRUE(lobbyEndpoint_->Ok({{"cmd", "click"}, {"widget", "cmdPractice"}}));
  AutomationClient table;
  ExpectSeatedTable(table);
  EXPECT_TRUE(StatusSays("已入座")) << Status() << "\n" << Output();
  // The buttons wait for the table; a second table is not started.
  EXPECT_FALSE(Widget("cmdPractice")["enabled"].get<bool>());
  EXPECT_FALSE(lobbyEndpoint_->Ok({{"cmd", "click"}, {"widget", "cmdJoin"}}));

  // The lobby's socket still leads to the lobby, the table's to the table
  // (a table that took TARNEL_AUTOMATION would have replaced the lobby's).
  AutomationClient lobbyAgain;
  ASSERT_TRUE(lobbyAgain.Connect((dir_ / "lobby.sock").string(), 5000));
  const json lobbyDump = lobbyAgain.Request({{"cmd", "dump"}});
  const json tableDump = table.Request({{"cmd", "dump"}});
  // Each dump holds only its own program's widgets: txtServer belongs to the lobby and Pic1 to the
  // table.
  EXPECT_NE(e2e::FindWidget(lobbyDump, "MainForm", "txtServer"), nullptr);
  EXPECT_EQ(e2e::FindWidget(lobbyDump, "MainForm", "Pic1"), nullptr);
  EXPECT_NE(e2e::FindWidget(tableDump, "MainForm", "Pic1"), nullptr);
  EXPECT_EQ(e2e::FindWidget(tableDump, "MainForm", "txtServer"), nullptr);
  const pid_t tablePid = TablePid();
  ASSERT_GT(tablePid, 0);
  // environ separates entries with NUL, so the '\0' appended here makes the check cover the whole
  // value of the table's TARNEL_AUTOMATION entry.
  const std::string environ = Slurp("/proc/" + std::to_string(tablePid) + "/environ");
  EXPECT_NE(environ.find(std::string("TARNEL_AUTOMATION=") + (dir_ / "table.sock").string() + '\0'),
            std::string::npos);
  EXPECT_EQ(environ.find("TARNEL_TABLE_AUTOMATION"), std::string::npos);
}

TEST_F(LobbyWindowE2E, WithoutTableEndpointTheTableGetsNone) {
  StartLobby(/*tableEndpoint=*/false);
  ASSERT_TRUE(lobbyEndpoint_->Ok({{"cmd", "click"}, {"widget", "cmdPractice"}}));
  ASSERT_TRUE(StatusSays("已入座")) << Status() << "\n" << Output();
  const pid_t tablePid = TablePid();
  ASSERT_GT(tablePid, 0);
  // With the table endpoint left empty, the table gets no TARNEL_AUTOMATION at all, and lobby.sock
  // still answers as the lobby.
  EXPECT_EQ(Slurp("/proc/" + std::to_string(tablePid) + "/environ").find("TARNEL_AUTOMATION"), std::string::npos);
  AutomationClient lobbyAgain;
  ASSERT_TRUE(lobbyAgain.Connect((dir_ / "lobby.sock").string(), 5000));
  EXPECT_NE(e2e::FindWidget(lobbyAgain.Request({{"cmd", "dump"}}), "MainForm", "txtServer"), nullptr);
}

// One server, one lobby, the joins a person makes in turn; each ends with
// its reason in lblStatus.
TEST_F(LobbyWindowE2E, JoinSaysWhyItEndedAndSeatsWithTheRightPassword) {
  StartServer();
  StartLobby();

  Join("127.0.0.1:" + std::to_string(ClosedPort()), "alice", "pw12345");
  // After an unreachable server, Join is enabled again so the person can retry.
  EXPECT_TRUE(StatusSays("could not be reached")) << Status();
  EXPECT_TRUE(Widget("cmdJoin")["enabled"].get<bool>());

  Join(serverAddress_, "alice", "wrongpw");
  EXPECT_TRUE(StatusSays("wrong account or password")) << Status() << "\n" << Output();
  // The status is already set, so a short timeout suffices; both texts must be in it at once.
  EXPECT_TRUE(StatusSays("账号或密码错误", 1000));
  // The wrong password must reach the server as exactly one refused login.
  EXPECT_EQ(server_.Count("login refused for 'alice'"), 1) << server_.Log();
  EXPECT_EQ(Widget("txtPassword")["text"], "") << "a wrong password is typed again";

  // bob is seated already (another client logged him in).
  {
    // Logs bob in directly, using the same 272-byte record the fake client sends. Byte 15 of the
    // reply is the byte the fake client reports after "login".
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(serverAddress_.substr(serverAddress_.rfind(':') + 1))));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    uint8_t login[272] = {};
    login[3] = 18;
    login[14] = 1;
    std::memcpy(login + 16, "bob", 3);
    std::memcpy(login + 32, "bobpw99", 7);
    ASSERT_EQ(write(fd, login, sizeof login), 272);
    uint8_t reply[272];
    size_t got = 0;
    while (got < sizeof reply) {
      ssize_t n = read(fd, reply + got, sizeof reply - got);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    ASSERT_EQ(reply[15], 1);
    Join(serverAddress_, "bob", "bobpw99");
    EXPECT_TRUE(StatusSays("seated already")) << Status() << "\n" << Output();
    // The socket is closed only after the lobby's join, so bob stays seated while the lobby tries.
    close(fd);
  }

  Join(serverAddress_, "alice", "pw12345");
  AutomationClient table;
  ExpectSeatedTable(table);
  EXPECT_TRUE(StatusSays("Seated at " + serverAddress_)) << Status();
  // Exactly one login for alice: the wrong-password attempt must not have logged her in.
  EXPECT_EQ(server_.Count("alice logged in"), 1) << server_.Log();
}

TEST_F(LobbyWindowE2E, RemembersTheFieldsAndNeverThePassword) {
  StartServer();
  StartLobby();
  // An empty proxy field makes the join go straight to the server.
  Type("txtProxy", "");
  Join(serverAddress_, "alice", "pw12345");
  ASSERT_TRUE(StatusSays("已入座")) << Status() << "\n" << Output();
  const std::string proc = "/proc/" + std::to_string(lobby_.pid);
  // The password must be in neither the lobby's command line nor its environment while a table is
  // running.
  EXPECT_EQ(Slurp(proc + "/cmdline").find("pw12345"), std::string::npos);
  EXPECT_EQ(Slurp(proc + "/environ").find("pw12345"), std::string::npos);
  StopLobby();
  EXPECT_EQ(Output().find("pw12345"), std::string::npos) << Output();
  // Finding the startup line proves the output was actually read, so the missing password above
  // means something.
  EXPECT_NE(Output().find("tarnel-lobby: starting"), std::string::npos) << "the output was read: " << Output();

  // lobby.ini under XDG_CONFIG_HOME/tarnel keeps the server and the account but not the password.
  const std::string ini = Slurp(dir_ / "cfg" / "tarnel" / "lobby.ini");
  EXPECT_NE(ini.find(serverAddress_), std::string::npos) << ini;
  EXPECT_NE(ini.find("alice"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("pw12345"), std::string::npos) << ini;

  // A fresh Child replaces the stopped one before the lobby starts again with the same
  // environment, and so the same lobby.ini.
  lobby_ = Child{};
  StartLobby();
  EXPECT_EQ(Widget("txtServer")["text"], serverAddress_);
  EXPECT_EQ(Widget("txtAccount")["text"], "alice");
  EXPECT_EQ(Widget("txtPassword")["text"], "");
  EXPECT_EQ(Status(), "");
}

}  // namespace
