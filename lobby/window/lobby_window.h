// The lobby window: tarnel-lobby without --server. A small window of the
// widget model that owns the lobby caption on the lobby link and answers the
// table as the stand-in does, and starts one table at a time: 练习 (the
// practice server with three bots on this machine) or 加入 (a server, an
// account, a password and an optional SOCKS5 proxy). It remembers the last
// server, account and proxy (never a password) and shows why the last table
// ended in lblStatus.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lobby/link/hall_window.h"
#include "lobby/link/launch.h"
#include "lobby/link/practice.h"
#include "lobby/link/process.h"
#include "lobby/window/join.h"
#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/socket.h"
#include "platform/ui/desktop.h"
#include "platform/ui/form.h"

namespace lobby {

struct WindowSetup {
  // The folder holding tarnel and tarnel-server (the lobby's own).
  std::string programFolder;
  // lobby.ini; "" remembers nothing.
  std::string rememberedFile;
  // The table's automation endpoint; "" starts the table without one (never
  // with the lobby's own).
  std::string tableAutomation;
  PracticeOptions practice;
  // A join first tries the server itself (without a proxy) for this long.
  int probeTimeoutMs = 10000;
  // A table that has not written its login after this long cannot reach
  // the server (through the proxy): the lobby stops it.
  int loginWaitMs = 30000;
};

class LobbyWindow {
 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 420;

  LobbyWindow(platform::Loop& loop, platform::ui::Desktop& desktop, platform::LobbyLink& link, WindowSetup setup);
  ~LobbyWindow();
  LobbyWindow(const LobbyWindow&) = delete;
  LobbyWindow& operator=(const LobbyWindow&) = delete;

  // Owns the lobby caption; false (with the reason) when another lobby has it.
  bool Open(std::string* error);
  // Centred on the desktop's screen.
  void Show();
  // Stops the table and the practice server.
  void Shutdown();
  bool TableRunning() const { return tablePid_ > 0; }
  // The exit status of the last table that ended (128 + the signal that
  // ended it), none before one has.
  std::optional<int> LastTableStatus() const { return lastStatus_; }
  bool Busy() const { return busy_; }

  platform::ui::Form form{"MainForm"};
  platform::ui::TextBox* txtServer = nullptr;
  platform::ui::TextBox* txtAccount = nullptr;
  platform::ui::TextBox* txtPassword = nullptr;
  platform::ui::TextBox* txtProxy = nullptr;
  platform::ui::Image* cmdPractice = nullptr;
  platform::ui::Image* cmdJoin = nullptr;
  platform::ui::Label* lblStatus = nullptr;

  // The close box was pressed (after Shutdown).
  std::function<void()> on_quit;

 private:
  void Build();
  void Practice();
  void Join();
  void ProbeStep();
  void Launch(Options options);
  void OnTableMessage(const platform::WindowMessage& m);
  void WatchStep();
  // Watches the practice server's end and output; StopPractice undoes it.
  void WatchPractice();
  void StopPractice();
  // The timer looks for what the pidfds would tell, where there are none.
  void UpdateWatchTimer();
  void StopTable();
  void Settle();
  void TableEnded(int status);
  void SetBusy(bool busy);
  void SetStatus(const std::string& text, bool trouble);
  void ShowButton(platform::ui::Image* b, int state);
  void ForgetPending();

  platform::Loop& loop_;
  platform::ui::Desktop& desktop_;
  platform::LobbyLink& link_;
  WindowSetup setup_;
  std::unique_ptr<HallWindow> hall_;
  bool busy_ = false;
  // A join waiting for its probe (it holds the password until the table
  // has it).
  std::optional<Options> pending_;
  std::unique_ptr<platform::TcpSocket> probe_;
  platform::Timer probeTimer_;
  PracticeServer practice_;
  bool practising_ = false;
  pid_t tablePid_ = -1;
  std::optional<int> lastStatus_;
  TableSeen seen_;
  // What wakes the window while a table runs: the table ending, the
  // practice server ending or printing. watch_ looks every 100 ms instead
  // only where the kernel has no pidfds.
  std::unique_ptr<EndWatch> tableEnd_, serverEnd_;
  int serverOutput_ = -1;  // the loop's watch of the server's output
  platform::Timer watch_;
  platform::Timer loginWait_;
  platform::Timer leftWait_;
  platform::Timer killWait_;
  bool askedAfterRestore_ = false;
};

}  // namespace lobby
