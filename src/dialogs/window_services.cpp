/*
 * Links the table window to the lobby and to its web views. TableWndProc, which
 * InstallTableWndProc registers as a lobby listener under the table window's caption, answers the
 * lobby's messages: it reports the game state, leaves the table on request, and reconnects either
 * directly or through the proxy path for proxy type 5. SendLeave tells the server that this seat
 * is leaving and stops the table's timers and shuffle display. NavigateView accepts only http and
 * https addresses. A navigation that fails hides its view, and for WebBrowser1 the failure is
 * latched. The last helpers place dialogs over the table window.
 */
#include "dialogs/window_services.h"

#include <cctype>

#include "session/hall.h"
#include "session/proxy.h"
#include "table/leave.h"
#include "table/pictures.h"

namespace dialogs {

using state::Client;

namespace {

// Leave and report: the table leaves (telling the server when connected)
// and the lobby learns it with 1024.
void LeaveAndReport(Client& c, bool toLobby) {
  // The leave message goes out only on a connected socket, but the table is left in either case.
  if (c.Winsock1.State() == platform::kSockConnected) {
    c.Disconnect_Flag = false;
    c.tickCount[5] = 0;
    SendLeave(c);
  }
  table::LeaveTable(c);
  // Posted without a target window the message only reaches the table's own
  // queue, which has nothing to do with it.
  if (toLobby) session::PostToHall(c, session::kHallLeft);
}

bool HttpUrl(const std::string& url) {
  auto starts = [&](const char* p) {
    const std::string prefix = p;
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

void NavigationFailed(Client& c, platform::ui::WebView* view) {
  view->SetVisible(false);
  // Only WebBrowser1 keeps the failure; WebBrowser2 is just hidden.
  if (view == c.MainForm.WebBrowser1) c.tableUi.webView1Failed = true;
}

}  // namespace

bool TableWndProc(Client& c, const platform::WindowMessage& m) {
  switch (m.msg) {
    // Replies kHallInGame or kHallLeft according to g_bInGame. The message counts as handled even
    // when no lobby window exists.
    case session::kHallInGame:
      if (session::HallExists(c))
        session::PostToHall(c, c.g_bInGame ? session::kHallInGame : session::kHallLeft);
      return true;
    // A pending login wins over a running game. Only when neither holds does the table leave and
    // report kHallLeft.
    case session::kHallQuery:
      if (!session::HallExists(c)) return true;
      if (c.g_bLoginSent)
        session::PostToHall(c, session::kHallLoginSent);
      else if (c.g_bInGame)
        session::PostToHall(c, session::kHallInGame);
      else
        LeaveAndReport(c, true);
      return true;
    // The lobby already knows the table left, so the table leaves without posting anything back.
    case session::kHallLeft:
      LeaveAndReport(c, false);
      return true;
    case session::kHallReconnect: {
      c.g_bSockReady = true;
      // Type 0 connects directly: the socket is closed first unless already closed, then TimerBong
      // runs with Login_Flag set and tickCount[2] reset. Any type other than 0 or 5 starts no
      // connection but still gets the button reset below.
      if (c.g_nProxyType == 0) {
        c.Winsock1.SetRemoteHost(c.g_strServerIP);
        c.Winsock1.SetRemotePort(c.g_nServerPort);
        if (c.Winsock1.State() != platform::kSockClosed) c.Winsock1.Close();
        c.Winsock1.Connect();
        c.MainForm.TimerBong.SetEnabled(true);
        c.Login_Flag = true;
        c.tickCount[2] = 0;
      } else if (c.g_nProxyType == 5) {
        c.Login_Flag = false;
        session::ConnectToSock5Server(c);
      }
      // Whichever branch ran, AnNiu(2) returns to state 0 and its picture, and the countdown image
      // and number are hidden.
      c.g_AnNiuState[2] = 0;
      table::LoadPic(c, c.MainForm.AnNiu[2], table::AnNiuId(c, 4));
      c.MainForm.Time_Img->SetVisible(false);
      c.MainForm.Number->SetVisible(false);
      return true;
    }
    // Returning false leaves the message to other handlers.
    default:
      return false;
  }
}

void InstallTableWndProc(Client& c) {
  const std::string caption = c.MainForm.form.Caption();
  // The listener is kept so RestoreWndProc can drop it by resetting the handle.
  c.session.wndProcListener =
      c.lobby.Listen(caption, [&c](const platform::WindowMessage& m) { TableWndProc(c, m); });
  c.session.wndProcInstalled = true;
}

void RestoreWndProc(Client& c) {
  c.session.wndProcListener.reset();
  c.session.wndProcInstalled = false;
}

void SendLeave(Client& c) {
  // The message is value-initialised, so every byte except 3 and 6 is zero.
  protocol::Msg msg{};
  msg[3] = 16;
  msg[6] = c.custom[0].seat;
  // Every flag is cleared before the send.
  c.Send_Flag = c.Recv_Flag = c.Login_Flag = c.Blink_Flag = false;
  c.Disconnect_Flag = c.Clock_Flag = c.Ready_Flag = false;
  c.tickCount[5] = 0;
  c.MainForm.TimerBong.SetEnabled(false);
  c.MainForm.TimerKeepAlive.SetEnabled(false);
  if (c.Winsock1.State() == platform::kSockConnected) c.Winsock1.SendData(msg);
  // Window events keep running for 800 ms after a reconnect, else 400 ms, before the shuffle
  // display is cleared.
  c.loop.PumpFor(c.g_bReconnected ? 800 : 400);
  c.g_bCanReconnect = false;
  c.MainForm.LblShuffle->SetVisible(false);
  c.MainForm.ImgShuffle->SetVisible(false);
  c.MainForm.WebBrowser2->SetVisible(false);
  c.MainForm.TimerShuffle.SetEnabled(false);
  c.g_bShuffling = false;
  c.g_bShuffleAnim = false;
  c.tableUi.shuffleStep = 0;
}

bool NavigateView(Client& c, platform::ui::WebView* view, const std::string& url) {
  // Once latched, the failure hides WebBrowser1 and refuses every later navigation; this file
  // never clears the latch.
  if (view == c.MainForm.WebBrowser1 && c.tableUi.webView1Failed) {
    view->SetVisible(false);
    return false;
  }
  // An address that is not http or https counts as a failed navigation.
  if (!HttpUrl(url)) {
    NavigationFailed(c, view);
    return false;
  }
  view->Navigate(url);
  // A navigator may fail the page at once.
  if (view == c.MainForm.WebBrowser1 && c.tableUi.webView1Failed) return false;
  return true;
}

void WireWebViews(Client& c) {
  platform::ui::WebView* w1 = c.MainForm.WebBrowser1;
  platform::ui::WebView* w2 = c.MainForm.WebBrowser2;
  // Unless a failure was latched, the loaded page sits 2 pixels inside Bird's top-left corner, in
  // front of the other controls.
  w1->on_navigate_complete = [&c, w1](const std::string&) {
    if (c.tableUi.webView1Failed) return;
    w1->Move(c.MainForm.Bird->Left() + 2, c.MainForm.Bird->Top() + 2);
    w1->SetVisible(true);
    w1->ZOrder(0);
  };
  w1->on_navigate_error = [&c, w1](const std::string&, int) { NavigationFailed(c, w1); };
  w2->on_navigate_error = [&c, w2](const std::string&, int) { NavigationFailed(c, w2); };
}

void CentreOverTable(Client& c, platform::ui::Form& form) {
  const platform::ui::Form& t = c.MainForm.form;
  // For example, a table window at left 100 and 800 wide gives a 260-wide form a left of 100 +
  // (800 - 260) / 2 = 370.
  form.Move(t.Left() + (t.Width() - form.Width()) / 2, t.Top() + (t.Height() - form.Height()) / 2);
}

void CentreAndFloat(Client& c, platform::ui::Form& form) {
  CentreOverTable(c, form);
  form.SetTopmost(true);
}

// Switching topmost on and then off raises the window above others without leaving it topmost.
void BringToFrontOnRestore(platform::ui::Form& form) {
  form.SetTopmost(true);
  form.SetTopmost(false);
  form.BringToFront();
}

void SetConstantOpacity(platform::ui::Form& form) {
  form.SetOpacity(200);
}

}  // namespace dialogs
