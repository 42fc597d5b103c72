// The lobby window's parts without a display: the join fields made into
// launch options, the words for why a table ended, the remembered fields
// (never a password) and the window's answers on the lobby link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
