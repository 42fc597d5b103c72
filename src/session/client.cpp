/*
 * Builds the Client by binding the service references, registering every form with the desktop and
 * tying the tick, keep-alive and shuffle timers, the socket events and the main form's activation
 * to their handlers. It then lets the frame, web views, exit, settings and reconnect dialogs wire
 * their own events. The destructor unhooks the socket's two handlers, and ScaleX and ScaleY round
 * a design coordinate times the layout scale.
 */
#include "session/client.h"

#include <cmath>

#include "dialogs/exit_dialogs.h"
#include "dialogs/settings_windows.h"
#include "dialogs/window_services.h"
#include "session/reconnect.h"
#include "session/rings.h"
#include "session/startup.h"
#include "session/tick.h"
#include "table/frame.h"

namespace session {

namespace {
const char* const kShuffleTexts[4] = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....",
                                      "正在随机换座中....."};
}  // namespace

// services is declared first, so it is moved in before the references below are bound to what its
// pointers point to.
Client::Client(Services s)
    : services(std::move(s)),
      loop(*services.loop),
      Winsock1(*services.socket),
      lobby(*services.lobby),
      messageBoxes(*services.messageBoxes),
      MainForm(loop),
      frmReconnect(loop) {
  desktop.SetScreenSize(services.screen);
  for (platform::ui::Form* f :
       {&MainForm.form, &Score.form, &Hero.form, &Talk.form, &huifu.form, &frmExit.form, &frmOtherExit.form,
        &frmSelect.form, &ChuPai.form, &VosSet.form, &rule.form, &Information.form, &frmReconnect.form})
    desktop.Register(*f);

  MainForm.TimerBong.OnTimer([this] { TimerBong_Timer(*this); });
  MainForm.TimerKeepAlive.OnTimer([this] { TimerKeepAlive_Timer(*this); });
  // Each tick shows the caption for shuffleStep and then advances it modulo 4, so after step 3 it
  // shows five dots and returns to 0.
  MainForm.TimerShuffle.OnTimer([this] {
    MainForm.LblShuffle->SetCaption(kShuffleTexts[tableUi.shuffleStep]);
    tableUi.shuffleStep = (tableUi.shuffleStep + 1) % 4;
  });
  Winsock1.OnDataArrival([this](int n) { Winsock1_DataArrival(*this, n); });
  Winsock1.OnClose([this] { Winsock1_Close(*this); });
  MainForm.form.on_activate = [this] { Form_Activate(*this); };
  table::WireFrame(*this);
  dialogs::WireWebViews(*this);
  dialogs::WireExitDialogs(*this);
  dialogs::WireSettingsWindows(*this);
  WireReconnectDialog(*this);
}

Client::~Client() {
  Winsock1.OnDataArrival({});
  Winsock1.OnClose({});
}

int ScaleX(const Client& c, double v) {
  return static_cast<int>(std::lround(v * c.g_ScaleX));
}
int ScaleY(const Client& c, double v) {
  return static_cast<int>(std::lround(v * c.g_ScaleY));
}

}  // namespace session
