#include "session/reconnect.h"

#include "dialogs/window_services.h"
#include "session/rings.h"

namespace session {

void TimerKeepAlive_Timer(Client& c) {
  Msg msg{};
  msg[3] = 24;
  msg[6] = c.custom[0].seat;
  SendMsg(c, msg);
}

void LoadReconnectDialog(Client& c) {
  // The dialog is semi-transparent wherever it is shown.
  dialogs::SetConstantOpacity(c.frmReconnect.form);
  c.frmReconnect.form.Load();
}

}  // namespace session
