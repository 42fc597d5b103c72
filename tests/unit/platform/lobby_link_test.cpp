/*
 * Tests the link that carries window-style messages of three 32-bit values between local programs.
 * Each listening window is a Unix datagram socket in a private folder, named "win-" plus the
 * caption's 64-bit FNV-1a hash as 16 hex digits. The tests cover naming and exchange through a
 * Loop, with a raw socket pinning the 12-byte little-endian wire form. They also cover takeover of
 * stale socket files, refusal of open or symlinked folders, dropping datagrams from other users
 * and the XDG runtime folder. Last comes the recording link, which queues delivery on a virtual
 * loop.
 */
#include "platform/lobby_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "platform/loop.h"
#include "platform/paths.h"
#include "support/recording_lobby_link.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh private folder per test under the system's temp folder.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tarnel-link-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

// Runs the loop in 20 ms slices until done() holds or 5000 ms of loop time pass, then checks once
// more so a condition met in the last slice still counts.
bool PumpUntil(Loop& loop, const std::function<bool()>& done) {
  int64_t end = loop.TickCount() + 5000;
  while (!done() && loop.TickCount() < end) loop.RunOnce(20);
  return done();
}

TEST(LobbyLinkNames, EndpointIsFnv1a64OfTheCaptionsUtf8) {
  // Reference values of FNV-1a 64.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
  EXPECT_EQ(EndpointName("a"), "win-af63dc4c8601ec8c");
  EXPECT_EQ(EndpointName(""), "win-cbf29ce484222325");  // 16 digits, leading zeros kept
  // A caption with Chinese characters and a blank still gives "win-" plus 16 lowercase hex digits,
  // 20 characters in all.
  std::string name = EndpointName("四人牌桌 1");
  EXPECT_EQ(name.size(), 20u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 4), std::string::npos);
}

TEST(LobbyLink, TwoEndpointsExchangeMessages) {
  TempFolder dir;
  Loop loop;
  std::string error;
  // Two links on one folder inside one process act as the table side and the lobby side.
  auto table = OpenUnixLobbyLink(loop, dir.path, &error);
  auto lobby = OpenUnixLobbyLink(loop, dir.path, &error);
  ASSERT_TRUE(table && lobby) << error;

  std::vector<WindowMessage> atLobby, atTable;
  auto lobbyWindow = lobby->Listen("Quillmere", [&](const WindowMessage& m) { atLobby.push_back(m); });
  auto tableWindow = table->Listen("Tarnel", [&](const WindowMessage& m) { atTable.push_back(m); });
  ASSERT_TRUE(lobbyWindow && tableWindow);
  // Listen binds a socket file named by the caption's endpoint in the link's folder.
  EXPECT_TRUE(fs::exists(dir.path + "/" + EndpointName("Quillmere")));

  EXPECT_TRUE(table->WindowExists("Quillmere"));
  // Send and Post both arrive as plain messages; WM_SYSCOMMAND with SC_RESTORE reaches the
  // listener as 274 and 0xF120.
  EXPECT_TRUE(table->Send("Quillmere", WM_SYSCOMMAND, SC_RESTORE, 0));
  EXPECT_TRUE(table->Post("Quillmere", 1126, 0, 0));
  // Values with the high bit set pass through all 32 bits unchanged.
  EXPECT_TRUE(lobby->Post("Tarnel", 771, 0xFFFFFFFFu, 0x80000001u));
  ASSERT_TRUE(PumpUntil(loop, [&] { return atLobby.size() == 2 && atTable.size() == 1; }));
  EXPECT_EQ(atLobby[0], (WindowMessage{274, 0xF120, 0}));
  EXPECT_EQ(atLobby[1], (WindowMessage{1126, 0, 0}));
  EXPECT_EQ(atTable[0], (WindowMessage{771, 0xFFFFFFFFu, 0x80000001u}));

  // The wire format: 12 bytes, three little-endian 32-bit values.
  int raw = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = dir.path + "/" + EndpointName("Tarnel");
  std::strcpy(addr.sun_path, path.c_str());
  const uint8_t wire[12] = {0x65, 0x04, 0, 0, 1, 0, 0, 0, 0x20, 0xF1, 0, 0};
  const uint8_t shortOne[5] = {1, 2, 3, 4, 5};  // not a message: dropped
  ASSERT_EQ(sendto(raw, shortOne, sizeof shortOne, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 5);
  ASSERT_EQ(sendto(raw, wire, sizeof wire, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 12);
  close(raw);
  ASSERT_TRUE(PumpUntil(loop, [&] { return atTable.size() == 2; }));
  EXPECT_EQ(atTable[1], (WindowMessage{1125, 1, 0xF120}));
  // The extra pumping gives a delayed message time to show up; the count staying at 2 shows the
  // 5-byte datagram was dropped, not late.
  loop.PumpFor(5);
  EXPECT_EQ(atTable.size(), 2u);

  // Closing the window removes it.
  lobbyWindow.reset();
  EXPECT_FALSE(table->WindowExists("Quillmere"));
  EXPECT_FALSE(table->Post("Quillmere", 22, 0, 0));
}

TEST(LobbyLink, AbsentCaptionIsNoWindowAndStaleEndpointIsTakenOver) {
  TempFolder dir;
  Loop loop;
  auto link = OpenUnixLobbyLink(loop, dir.path);
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->WindowExists("nobody"));
  EXPECT_FALSE(link->Post("nobody", 22, 0, 0));

  // A socket file left by a program that died: bound once, never listening again.
  std::string path = dir.path + "/" + EndpointName("Tarnel");
  {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }
  EXPECT_FALSE(link->WindowExists("Tarnel"));
  std::vector<WindowMessage> got;
  // Listen takes over the stale file rather than failing because the path is in use.
  auto window = link->Listen("Tarnel", [&](const WindowMessage& m) { got.push_back(m); });
  ASSERT_TRUE(window);
  EXPECT_TRUE(link->WindowExists("Tarnel"));
  // A live window keeps its caption.
  EXPECT_EQ(link->Listen("Tarnel", [](const WindowMessage&) {}), nullptr);
  EXPECT_TRUE(link->Post("Tarnel", 1024, 0, 0));
  ASSERT_TRUE(PumpUntil(loop, [&] { return !got.empty(); }));
}

TEST(LobbyLink, FolderOpenToOthersOrNotADirectoryIsRefused) {
  TempFolder dir;
  Loop loop;
  std::string error;
  // Mode 0755 gives group and others access, so opening is refused with an error naming them; 0700
  // is accepted.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  EXPECT_EQ(OpenUnixLobbyLink(loop, dir.path, &error), nullptr);
  EXPECT_NE(error.find("group or others"), std::string::npos) << error;
  ASSERT_EQ(chmod(dir.path.c_str(), 0700), 0);
  EXPECT_NE(OpenUnixLobbyLink(loop, dir.path, &error), nullptr);

  // A missing folder is created private.
  std::string sub = dir.path + "/quillmere";
  ASSERT_NE(OpenUnixLobbyLink(loop, sub, &error), nullptr) << error;
  struct stat st {};
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A symlink to a private folder is not the folder.
  std::string link = dir.path + "/link";
  // The symlink is refused even though its target is the private folder just created.
  fs::create_directory_symlink(sub, link);
  EXPECT_EQ(OpenUnixLobbyLink(loop, link, &error), nullptr);
}

TEST(LobbyLink, MessagesFromAnotherUserAreDropped) {
  // Switching to another user's ids needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  TempFolder dir;
  Loop loop;
  auto link = OpenUnixLobbyLink(loop, dir.path);
  ASSERT_TRUE(link);
  std::vector<WindowMessage> got;
  auto window = link->Listen("Tarnel", [&](const WindowMessage& m) { got.push_back(m); });
  ASSERT_TRUE(window);
  // Connected while still this user, then sending as "nobody": the kernel
  // stamps each datagram with the sender's credentials at sending time.
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = dir.path + "/" + EndpointName("Tarnel");
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const uint8_t foreign[12] = {0x00, 0x04, 0, 0};  // 1024: leave the table
  pid_t child = fork();
  if (child == 0) {
    // The group is changed before the user because once the user id is dropped the group can no
    // longer be changed. Exit 2 means the switch failed and exit 1 a short send.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    _exit(send(fd, foreign, sizeof foreign, 0) == 12 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Sent by this user after the foreign datagram on the same socket, so it arrives after it. When
  // only this message is seen, the foreign one was dropped.
  const uint8_t own[12] = {22, 0, 0, 0};
  ASSERT_EQ(send(fd, own, sizeof own, 0), 12);
  close(fd);
  ASSERT_TRUE(PumpUntil(loop, [&] { return !got.empty(); }));
  loop.PumpFor(5);
  EXPECT_EQ(got, (std::vector<WindowMessage>{{22, 0, 0}}));
}

TEST(LobbyLinkPaths, UserRuntimeFolderFollowsXdg) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  // With XDG_RUNTIME_DIR set the folder is a fixed subfolder of it; without it, a per-uid folder
  // under /tmp. The old value is restored at the end.
  EXPECT_EQ(UserRuntimeFolder(), "/run/user/1234/quillmere");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(UserRuntimeFolder(), "/tmp/quillmere-" + std::to_string(getuid()));
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(RecordingLobbyLink, RecordsPostsAndDeliversThroughTheLoop) {
  // A virtual loop: time moves only on Advance.
  auto loop = Loop::Virtual();
  RecordingLobbyLink link(loop.get());
  // Captions in windows count as existing for Send and Post; others are refused.
  link.windows.insert("Quillmere");
  std::vector<WindowMessage> got;
  auto window = link.Listen("Tarnel", [&](const WindowMessage& m) { got.push_back(m); });
  EXPECT_TRUE(link.Send("Quillmere", WM_SYSCOMMAND, SC_MINIMIZE, 0));
  EXPECT_FALSE(link.Post("Gone", 22, 0, 0));
  EXPECT_TRUE(link.Deliver("Tarnel", {1024, 0, 0}));
  EXPECT_TRUE(got.empty());  // not before the loop runs
  // Advance(0) runs tasks already due without moving the clock.
  loop->Advance(0);
  EXPECT_EQ(got, (std::vector<WindowMessage>{{1024, 0, 0}}));
  ASSERT_EQ(link.posted.size(), 2u);
  // Each Send or Post is recorded with its target, its message and two flags. SC_MINIMIZE arrives
  // as 0xF020, and the refused Post is still recorded, with accepted false.
  EXPECT_EQ(link.posted[0], (RecordingLobbyLink::Posted{"Quillmere", {274, 0xF020, 0}, true, true}));
  EXPECT_FALSE(link.posted[1].accepted);
  window.reset();
  // Once the window handle is gone, Deliver to its caption fails.
  EXPECT_FALSE(link.Deliver("Tarnel", {1024, 0, 0}));
}

}  // namespace
}  // namespace platform
