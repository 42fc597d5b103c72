#include "lobby/window/lobby_window.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "lobby/link/process.h"
#include "lobby/window/settings.h"
#include "media/resource_data.h"
#include "platform/ui/gif_picture.h"
#include "platform/ui/utf8.h"

namespace lobby {

namespace ui = platform::ui;

namespace {

// The colours of the table's dialogs: brown text on the dialog body, a
// muted brown for the English under each label, red for a failure.
constexpr ui::Color kText = ui::Rgb(90, 56, 20);
constexpr ui::Color kHint = ui::Rgb(150, 120, 80);
constexpr ui::Color kTrouble = ui::Rgb(180, 30, 20);
constexpr ui::Color kFine = ui::Rgb(20, 110, 40);
constexpr double kFont = 10.5;
constexpr double kSmall = 7.5;

// Where the rows sit: the rule of the design picture lies at 106, below the
// practice row; the four join rows follow it 44 pixels apart.
constexpr int kRowTop = 120;
constexpr int kRowStep = 44;

ui::PicturePtr Design(const char* name) {
  return ui::LazyGifPicture(media::DesignPicture(name), -1, name);
}

ui::Label* Text(ui::Form& form, const char* name, const std::string& caption, int left, int top, int width,
                int height, double points, ui::Color color) {
  ui::Label* l = form.Create<ui::Label>(name);
  l->Move(left, top, width, height);
  l->SetTransparent(true);
  l->SetFontSize(points);
  l->SetForeColor(color);
  l->SetCaption(caption);
  return l;
}

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

void Log(const std::string& line) {
  std::fprintf(stderr, "tarnel-lobby: %s\n", line.c_str());
}

void Wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

}  // namespace

LobbyWindow::LobbyWindow(platform::Loop& loop, ui::Desktop& desktop, platform::LobbyLink& link, WindowSetup setup)
    : loop_(loop),
      desktop_(desktop),
      link_(link),
      setup_(std::move(setup)),
      probeTimer_(loop, nullptr, 50),
      watch_(loop, nullptr, 100),
      loginWait_(loop, nullptr, setup_.loginWaitMs),
      leftWait_(loop, nullptr, 1000),
      killWait_(loop, nullptr, 2000) {
  Build();
  desktop_.Register(form);
  probeTimer_.OnTimer([this] { ProbeStep(); });
  watch_.OnTimer([this] { WatchStep(); });
  loginWait_.OnTimer([this] {
    // The table keeps trying to connect without a word to the lobby but its
    // 22s: it cannot reach the server (or the proxy cannot).
    loginWait_.SetEnabled(false);
    if (tablePid_ <= 0) return;
    Log("no login from the table within " + std::to_string(setup_.loginWaitMs / 1000) + " s; stopping it");
    seen_.unreachable = true;
    StopTable();
  });
  killWait_.OnTimer([this] {
    killWait_.SetEnabled(false);
    if (tablePid_ > 0) kill(tablePid_, SIGKILL);
  });
  leftWait_.OnTimer([this] {
    // Still there a second after handing the player back: ask it, as a
    // lobby does, whether it is busy. 1125 (in a game) keeps it; 1024 (it
    // has left) closes it.
    leftWait_.SetEnabled(false);
    if (tablePid_ <= 0) return;
    askedAfterRestore_ = hall_ && hall_->PostToTable(kQueryBusy);
  });
  const Remembered r = LoadRemembered(setup_.rememberedFile);
  txtServer->SetText(r.server);
  txtAccount->SetText(r.account);
  txtProxy->SetText(r.proxy);
}

LobbyWindow::~LobbyWindow() {
  Shutdown();
  desktop_.Unregister(form);
}

void LobbyWindow::Build() {
  form.SetCaption(kLobbyCaption);
  form.Move(0, 0, kWidth, kHeight);
  form.SetPicture(Design("Lobby"));

  cmdPractice = form.Create<ui::Image>("cmdPractice");
  cmdPractice->Move(24, 44, 96, 32);
  Text(form, "lblPracticeEn", "Practice", 24, 78, 96, 14, kSmall, kHint)->SetAlignment(ui::Alignment::Center);
  Text(form, "lblPractice", "和三个电脑玩家在本机练习", 136, 46, 226, 20, kFont, kText);
  Text(form, "lblPracticeHint", "Play with three bots on this computer", 136, 68, 226, 16, kSmall, kHint);

  struct Row {
    const char* box;
    const char* zh;
    const char* en;
  };
  const Row rows[] = {{"txtServer", "服务器", "Server host:port"},
                      {"txtAccount", "账号", "Account"},
                      {"txtPassword", "密码", "Password"},
                      {"txtProxy", "代理", "Proxy (optional)"}};
  ui::TextBox* boxes[4] = {};
  for (int i = 0; i < 4; ++i) {
    const int top = kRowTop + kRowStep * i;
    const std::string base = std::string(rows[i].box).substr(3);
    Text(form, ("lbl" + base).c_str(), rows[i].zh, 24, top, 84, 18, kFont, kText);
    Text(form, ("lbl" + base + "En").c_str(), rows[i].en, 24, top + 19, 90, 14, kSmall, kHint);
    ui::TextBox* t = form.Create<ui::TextBox>(rows[i].box);
    t->Move(118, top + 2, 238, 24);
    t->SetFontSize(kFont);
    t->SetForeColor(kText);
    t->SetMousePointer(ui::MousePointer::IBeam);
    boxes[i] = t;
  }
  txtServer = boxes[0];
  txtAccount = boxes[1];
  txtPassword = boxes[2];
  txtProxy = boxes[3];
  // The login message holds each in 16 single-byte characters.
  txtAccount->SetMaxLength(16);
  txtPassword->SetMaxLength(16);
  txtPassword->SetPasswordChar('*');
  txtProxy->SetToolTipText("socks5://[user[:pass]@]host:port");

  cmdJoin = form.Create<ui::Image>("cmdJoin");
  cmdJoin->Move(260, kRowTop + kRowStep * 4 + 2, 96, 32);
  Text(form, "lblJoinEn", "Join", 260, kRowTop + kRowStep * 4 + 36, 96, 14, kSmall, kHint)
      ->SetAlignment(ui::Alignment::Center);

  lblStatus = Text(form, "lblStatus", "", 24, kRowTop + kRowStep * 4 + 56, 332, 60, 9, kText);
  lblStatus->SetWordWrap(true);

  for (ui::Image* b : {cmdPractice, cmdJoin}) {
    b->SetStretch(true);
    b->SetMousePointer(ui::MousePointer::Hand);
    ShowButton(b, 1);
    b->on_mouse_move = [this, b](int, int, int, int) {
      if (b->Enabled()) ShowButton(b, 2);
    };
  }
  form.on_mouse_move = [this](int, int, int, int) {
    for (ui::Image* b : {cmdPractice, cmdJoin})
      if (b->Enabled()) ShowButton(b, 1);
  };
  cmdPractice->on_click = [this] { Practice(); };
  cmdJoin->on_click = [this] { Join(); };

  for (int i = 0; i < 4; ++i) {
    ui::TextBox* t = boxes[i];
    ui::TextBox* next = boxes[(i + 1) % 4];
    // A box entered is selected whole, so typing replaces a remembered value.
    t->on_got_focus = [t] {
      t->SetSelStart(0);
      t->SetSelLength(static_cast<int>(ui::utf8::Length(t->Text())));
    };
    t->on_key_down = [this, next](int& key, int) {
      if (key == ui::key::kTab) {
        key = 0;
        next->SetFocus();
      } else if (key == ui::key::kReturn) {
        key = 0;
        Join();
      }
    };
  }
  form.on_close_request = [this] {
    Shutdown();
    form.Unload();
    if (on_quit) on_quit();
  };
}

bool LobbyWindow::Open(std::string* error) {
  hall_ = HallWindow::Open(link_, kLobbyCaption, "Tarnel");
  if (!hall_) {
    if (error) *error = std::string("cannot own the window '") + kLobbyCaption + "' (is another lobby running?)";
    return false;
  }
  hall_->on_message = [this](const platform::WindowMessage& m) { OnTableMessage(m); };
  hall_->on_answer = [](uint32_t answer, bool delivered) {
    Log("post " + std::to_string(answer) + " to 'Tarnel'" + (delivered ? "" : " (no such window)"));
  };
  return true;
}

void LobbyWindow::Show() {
  const ui::Size screen = desktop_.ScreenSize();
  form.Move(std::max(0, (screen.w - kWidth) / 2), std::max(0, (screen.h - kHeight) / 2));
  form.Show();
  txtServer->SetFocus();
}

void LobbyWindow::ShowButton(ui::Image* b, int state) {
  const char* base = b == cmdPractice ? "LobbyPractice" : "LobbyJoin";
  const std::string name = base + std::to_string(state);
  if (b->GetPicture() && b->GetPicture()->name == name) return;
  b->SetPicture(ui::LazyGifPicture(media::DesignPicture(name), -1, name));
}

void LobbyWindow::SetBusy(bool busy) {
  busy_ = busy;
  for (ui::Image* b : {cmdPractice, cmdJoin}) {
    b->SetEnabled(!busy);
    ShowButton(b, busy ? 3 : 1);
  }
  for (ui::TextBox* t : {txtServer, txtAccount, txtPassword, txtProxy}) t->SetLocked(busy);
}

void LobbyWindow::SetStatus(const std::string& text, bool trouble) {
  lblStatus->SetForeColor(trouble ? kTrouble : kFine);
  lblStatus->SetCaption(text);
}

void LobbyWindow::Practice() {
  if (busy_) return;
  const std::string table = setup_.programFolder + "/tarnel";
  const std::string server = setup_.programFolder + "/tarnel-server";
  for (const std::string* bin : {&table, &server}) {
    if (!Executable(*bin)) {
      SetStatus("找不到 " + *bin + "。\n" + *bin + " is missing.", true);
      return;
    }
  }
  SetBusy(true);
  SetStatus("正在启动练习服务器…\nStarting the practice server…", false);
  std::string error;
  if (!practice_.Start(server, setup_.practice, &error)) {
    SetBusy(false);
    SetStatus("无法启动练习服务器：" + error + "\nThe practice server did not start.", true);
    return;
  }
  practising_ = true;
  WatchPractice();
  Log("practice server on 127.0.0.1:" + std::to_string(practice_.Port()) + " with three bots");
  Options o;
  o.caption = kLobbyCaption;
  o.host = "127.0.0.1";
  o.port = practice_.Port();
  o.user = PracticeServer::kAccount;
  o.password = practice_.Password();
  o.room = "练习房间";
  o.props = setup_.practice.props;
  o.client = {table};
  Launch(std::move(o));
}

void LobbyWindow::Join() {
  if (busy_) return;
  const std::string table = setup_.programFolder + "/tarnel";
  if (!Executable(table)) {
    SetStatus("找不到 " + table + "。\n" + table + " is missing.", true);
    return;
  }
  JoinFields f{txtServer->Text(), txtAccount->Text(), txtPassword->Text(), txtProxy->Text()};
  std::string why;
  auto options = JoinOptions(f, table, &why);
  Wipe(f.password);
  if (!options) {
    SetStatus(why, true);
    return;
  }
  std::string error;
  if (!setup_.rememberedFile.empty() &&
      !SaveRemembered(setup_.rememberedFile, {txtServer->Text(), txtAccount->Text(), txtProxy->Text()}, &error))
    Log("cannot remember the fields: " + error);
  SetBusy(true);
  const std::string at = options->host + ":" + std::to_string(options->port);
  if (options->proxy) {
    // The proxy reaches the server, not this machine: the table's own
    // proxy messages and the login wait tell what fails.
    Launch(std::move(*options));
    return;
  }
  // A server that cannot be reached is told at once, before a table
  // window opens for nothing.
  pending_ = std::move(options);
  SetStatus("正在连接 " + at + " …\nConnecting to " + at + " …", false);
  probe_ = std::make_unique<platform::TcpSocket>(loop_);
  probe_->SetConnectTimeout(setup_.probeTimeoutMs);
  probe_->SetRemoteHost(pending_->host);
  probe_->SetRemotePort(pending_->port);
  probe_->Connect();
  probeTimer_.SetEnabled(true);
}

void LobbyWindow::ProbeStep() {
  if (!probe_ || !pending_) {
    probeTimer_.SetEnabled(false);
    return;
  }
  const int state = probe_->State();
  if (state != platform::kSockConnected && state != platform::kSockError && state != platform::kSockClosing) return;
  probeTimer_.SetEnabled(false);
  probe_->Close();
  probe_.reset();
  if (state == platform::kSockError) {
    TableSeen seen;
    seen.unreachable = true;
    seen.server = pending_->host + ":" + std::to_string(pending_->port);
    Log("cannot reach " + seen.server);
    ForgetPending();
    SetBusy(false);
    SetStatus(WhyTableEnded(seen, 0), true);
    return;
  }
  Options o = std::move(*pending_);
  ForgetPending();
  Launch(std::move(o));
}

void LobbyWindow::ForgetPending() {
  if (pending_) Wipe(pending_->password);
  pending_.reset();
}

void LobbyWindow::Launch(Options options) {
  seen_ = TableSeen{};
  askedAfterRestore_ = false;
  seen_.server = options.host + ":" + std::to_string(options.port);
  Log("starting " + options.client[0] + " with " + CommandLineForLog(options));
  // The password reaches the table in its launch line only (the table
  // scrubs it from its own arguments once read).
  std::vector<std::string> argv = options.client;
  argv.push_back(CommandLine(options));
  Wipe(options.password);
  if (options.proxy) Wipe(options.proxy->password);
  SpawnOptions spawn;
  spawn.nullInput = true;
  // The table's endpoint is its own: the lobby's would collide with it.
  if (setup_.tableAutomation.empty())
    spawn.env.emplace_back("TARNEL_AUTOMATION", std::nullopt);
  else
    spawn.env.emplace_back("TARNEL_AUTOMATION", setup_.tableAutomation);
  spawn.env.emplace_back("TARNEL_TABLE_AUTOMATION", std::nullopt);
  tablePid_ = Spawn(argv, spawn);
  Wipe(argv.back());
  if (tablePid_ < 0) {
    StopPractice();
    SetBusy(false);
    SetStatus("无法启动牌桌程序。\nThe table program could not be started.", true);
    return;
  }
  SetStatus("正在进入牌桌（" + seen_.server + "）…\nTaking a seat at " + seen_.server + " …", false);
  tableEnd_ = std::make_unique<EndWatch>(loop_, tablePid_, [this] { WatchStep(); });
  UpdateWatchTimer();
  loginWait_.SetEnabled(true);
}

void LobbyWindow::OnTableMessage(const platform::WindowMessage& m) {
  const std::string what = Describe(m.msg, m.wParam);
  if (!what.empty()) Log(what);
  if (askedAfterRestore_ && (m.msg == kLeft || m.msg == kInGame)) {
    askedAfterRestore_ = false;
    if (m.msg == kLeft && tablePid_ > 0) {
      Log("the player left the table; closing it");
      seen_.left = true;
      StopTable();
    }
  } else if (m.msg == kQueryBusy) {
    ++seen_.queries;
    loginWait_.SetEnabled(false);
    if (seen_.queries >= 2) {
      seen_.refusalAfterLogin = false;
      SetStatus("已入座（" + seen_.server + "）。\nSeated at " + seen_.server + ".", false);
    }
  } else if (m.msg == kReconnectNow && seen_.queries == 1) {
    seen_.refusalAfterLogin = true;
  } else if (m.msg == platform::WM_SYSCOMMAND) {
    // The table hides the lobby while it plays (its boss key, a full
    // table) and shows it again when it leaves or ends.
    if (m.wParam == platform::SC_MINIMIZE) form.SetWindowState(ui::WindowState::Minimized);
    if (m.wParam == platform::SC_RESTORE) {
      form.SetWindowState(ui::WindowState::Normal);
      // A seated table that hands the player back to the lobby has left
      // its table and stays behind, minimised and without a connection (it
      // would refuse the next table as a second instance). One that ends
      // by itself does so at once, with its own exit status.
      if (seen_.queries >= 2 && tablePid_ > 0 && !leftWait_.Enabled()) leftWait_.SetEnabled(true);
    }
  }
}

void LobbyWindow::WatchStep() {
  if (practising_) {
    practice_.Drain();
    if (practice_.Running() && practice_.Ended()) {
      Log("the practice server stopped; closing the table");
      practising_ = false;
      seen_.serverGone = true;
      if (tablePid_ > 0) StopTable();
    }
  }
  if (tablePid_ <= 0) return;
  if (auto status = Reap(tablePid_)) TableEnded(*status);
}

void LobbyWindow::WatchPractice() {
  serverEnd_ = std::make_unique<EndWatch>(loop_, practice_.Pid(), [this] { WatchStep(); });
  serverOutput_ = loop_.Watch(practice_.OutputFd(), platform::WatchEvents::Read, [this](platform::WatchEvents) {
    // Its end of output stays readable: watched no further.
    if (!practice_.Drain() && serverOutput_ >= 0) {
      loop_.Unwatch(serverOutput_);
      serverOutput_ = -1;
    }
  });
}

void LobbyWindow::StopPractice() {
  if (serverOutput_ >= 0) loop_.Unwatch(serverOutput_);
  serverOutput_ = -1;
  serverEnd_.reset();
  practice_.Stop();
  practising_ = false;
}

void LobbyWindow::UpdateWatchTimer() {
  const bool tableSeen = !tableEnd_ || tableEnd_->Ok();
  const bool serverSeen = !practising_ || (serverEnd_ && serverEnd_->Ok());
  watch_.SetEnabled(tablePid_ > 0 && !(tableSeen && serverSeen));
}

void LobbyWindow::StopTable() {
  // The table ends on SIGTERM at once (its loop watches for it); one that
  // hangs anyway is not waited for for ever.
  if (tablePid_ <= 0) return;
  kill(tablePid_, SIGTERM);
  killWait_.SetEnabled(true);
}

// Nothing runs any more: no table, no practice server, no timer.
void LobbyWindow::Settle() {
  tablePid_ = -1;
  for (platform::Timer* t : {&probeTimer_, &watch_, &loginWait_, &leftWait_, &killWait_}) t->SetEnabled(false);
  // Possibly from inside the table's own end watch, which allows it.
  tableEnd_.reset();
  StopPractice();
}

void LobbyWindow::TableEnded(int status) {
  Settle();
  lastStatus_ = status;
  Log("the table ended with exit status " + std::to_string(status));
  const bool fine = (status == 0 && seen_.queries >= 2 && !seen_.unreachable) || seen_.left;
  SetStatus(WhyTableEnded(seen_, status), !fine);
  SetBusy(false);
  if (status == kExitLoginRefused && !seen_.unreachable && !seen_.left) {
    // The password was wrong: it is typed again, not corrected.
    txtPassword->SetText("");
    txtPassword->SetFocus();
  }
  form.SetWindowState(ui::WindowState::Normal);
}

void LobbyWindow::Shutdown() {
  if (probe_) probe_->Close();
  probe_.reset();
  ForgetPending();
  if (tablePid_ > 0) lobby::Stop(tablePid_);
  Settle();
}

}  // namespace lobby
