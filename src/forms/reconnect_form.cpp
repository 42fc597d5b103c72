/*
 * Builds the reconnect dialog: the question, a countdown caption, reconnect and cancel pictures,
 * and two timers with empty handlers and intervals of 1 and 3000.
 */
#include "forms/reconnect_form.h"

namespace dialogs {

FrmReconnectForm::FrmReconnectForm(platform::Loop& loop)
    : TimerReconnect(loop, {}, 1), TimerCount(loop, {}, 3000) {
  form.SetCaption("frmReconnect");
  lbReconnect = form.Create<platform::ui::Label>("lbReconnect");
  lbReconnect->SetCaption("发现网络断开，需要重连吗？");
  lbTime = form.Create<platform::ui::Label>("lbTime");
  lbTime->SetCaption("30 秒后自动重连");
  pbReconnect = form.Create<platform::ui::Image>("pbReconnect");
  pbCancel = form.Create<platform::ui::Image>("pbCancel");
}

}  // namespace dialogs
