// The Client's constructor: it registers the forms and ties the timers, the
// socket and the forms' events to their handlers in every subsystem, so it
// is defined here, above them, rather than beside the state it builds.
#include "state/client.h"

#include "dialogs/exit_dialogs.h"
#include "dialogs/reconnect_dialog.h"
#include "dialogs/settings_windows.h"
#include "dialogs/window_services.h"
#include "run/startup.h"
#include "run/tick.h"
#include "session/reconnect.h"
#include "session/rings.h"
#include "table/frame.h"

namespace state {

namespace {
const char* const kShuffleTexts[4] = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....",
                                      "正在随机换座中....."};
}  // namespace

Client::Client(state::Services s)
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

  MainForm.TimerBong.OnTimer([this] { run::TimerBong_Timer(*this); });
  MainForm.TimerKeepAlive.OnTimer([this] { session::TimerKeepAlive_Timer(*this); });
  if (!services.tickAlwaysOn) {
    MainForm.TimerBong.SkipWhileIdle([this] { return run::TickIdle(*this); },
                                     [this](int64_t n) { run::SkipIdleTicks(*this, n); });
    // The keep-alive only queues its message, which the tick's send step
    // sends: an idle table wakes once for both.
    MainForm.TimerKeepAlive.FireWith(&MainForm.TimerBong);
  }
  MainForm.TimerShuffle.OnTimer([this] {
    MainForm.LblShuffle->SetCaption(kShuffleTexts[tableUi.shuffleStep]);
    tableUi.shuffleStep = (tableUi.shuffleStep + 1) % 4;
  });
  Winsock1.OnDataArrival([this](int n) { session::Winsock1_DataArrival(*this, n); });
  Winsock1.OnClose([this] { session::Winsock1_Close(*this); });
  MainForm.form.on_activate = [this] { run::Form_Activate(*this); };
  table::WireFrame(*this);
  dialogs::WireWebViews(*this);
  dialogs::WireExitDialogs(*this);
  dialogs::WireSettingsWindows(*this);
  dialogs::WireReconnectDialog(*this);
}

}  // namespace state
