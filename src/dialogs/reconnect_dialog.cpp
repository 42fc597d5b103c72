// The reconnect dialog: its countdown, the attempts it starts, and giving
// the table up when they run out or the player cancels.
#include "dialogs/reconnect_dialog.h"

#include <string>

#include "dialogs/exit_dialogs.h"
#include "dialogs/window_services.h"
#include "props/prop_gate.h"
#include "protocol/table_state.h"
#include "session/hall.h"
#include "session/reconnect.h"
#include "session/rings.h"
#include "table/leave.h"
#include "table/pictures.h"

namespace dialogs {

using state::Client;

namespace {

// More attempts than this give the session up.
constexpr int kMaxAttempts = 20;
// Dialog-button table: entry 0 confirm, entry 2 cancel.
constexpr int kDialogButtonFirstId = 170;

void ShowCountdown(Client& c) {
  c.frmReconnect.lbTime->SetCaption(std::to_string(c.session.reconnectCountdown) + " 秒后自动重连");
}

// The end of the countdown and the reconnect button: the attempts start.
void StartAttempts(Client& c) {
  FrmReconnectForm& d = c.frmReconnect;
  d.TimerReconnect.SetEnabled(false);
  c.session.reconnectCountdown = 0;
  ShowCountdown(c);
  d.TimerCount.SetEnabled(true);
  d.form.Hide();
}

// The table is given up and handed back to the lobby.
void GiveUpTable(Client& c) {
  c.MainForm.form.SetWindowState(platform::ui::WindowState::Minimized);
  session::RestoreHall(c);
  c.g_bTableCleared = false;
  table::LeaveTable(c);
  session::ResetTable(c);
  protocol::ClearTable(c);
}

}  // namespace

void LoadReconnectDialog(Client& c) {
  c.frmReconnect.form.Load();
}

void UnloadReconnectDialog(Client& c) {
  FrmReconnectForm& d = c.frmReconnect;
  d.TimerReconnect.SetEnabled(false);
  d.TimerCount.SetEnabled(false);
  d.form.Unload();
}

void frmReconnect_Form_Load(Client& c) {
  FrmReconnectForm& d = c.frmReconnect;
  // The dialog is semi-transparent wherever it is shown.
  SetConstantOpacity(d.form);
  table::LoadPic(c, d.pbReconnect, kDialogButtonFirstId + 0);
  table::LoadPic(c, d.pbCancel, kDialogButtonFirstId + 2);
  for (platform::ui::Image* b : {d.pbReconnect, d.pbCancel}) {
    b->SetStretch(true);
    b->SetWidth(65);
    b->SetHeight(30);
  }
  c.session.reconnectAttempts = 0;
  c.session.reconnectCountdown = 0;
  ShowCountdown(c);
  d.TimerReconnect.SetEnabled(true);
  d.TimerCount.SetEnabled(false);
}

void TimerReconnect_Timer(Client& c) {
  --c.session.reconnectCountdown;
  ShowCountdown(c);
  if (c.session.reconnectCountdown < 1) StartAttempts(c);
}

void pbReconnect_Click(Client& c) {
  StartAttempts(c);
}

void pbCancel_Click(Client& c) {
  if (c.Winsock1.State() != platform::kSockConnected) GiveUpTable(c);
  UnloadReconnectDialog(c);
}

void TimerCount_Timer(Client& c) {
  // An attempt through the proxy is still waiting for its connection (window
  // events run meanwhile): no second attempt inside it.
  if (c.session.proxyWaiting) return;
  if (c.Winsock1.State() == platform::kSockConnected) {
    UnloadReconnectDialog(c);
    return;
  }
  if (c.session.reconnectAttempts > kMaxAttempts) {
    props::TableClosing(c);
    GiveUpTable(c);
    // The attempts are over: the dialog goes, and with it the silence it
    // imposes on proxy refusals (a later one shows its box again).
    UnloadReconnectDialog(c);
    ShowOtherExit(c, "网络已断开,请退出大厅重新登陆游戏");
    return;
  }
  ++c.session.reconnectAttempts;
  session::Reconnect(c, c.session.LoginMsg);
}

void WireReconnectDialog(Client& c) {
  FrmReconnectForm& d = c.frmReconnect;
  d.form.on_load = [&c] { frmReconnect_Form_Load(c); };
  d.TimerReconnect.OnTimer([&c] { TimerReconnect_Timer(c); });
  d.TimerCount.OnTimer([&c] { TimerCount_Timer(c); });
  d.pbReconnect->on_click = [&c] { pbReconnect_Click(c); };
  d.pbCancel->on_click = [&c] { pbCancel_Click(c); };
}

}  // namespace dialogs
