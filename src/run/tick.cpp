#include "run/tick.h"

#include <algorithm>
#include <cstdint>

#include "dialogs/reconnect_dialog.h"
#include "media/table_sounds.h"
#include "platform/end_program.h"
#include "platform/ui/types.h"
#include "props/prop_gate.h"
#include "protocol/dispatch.h"
#include "protocol/seating.h"
#include "protocol/table_state.h"
#include "session/hall.h"
#include "session/reconnect.h"
#include "session/rings.h"
#include "session/sys_line.h"
#include "table/frame.h"
#include "table/leave.h"
#include "table/pictures.h"
#include "table/play.h"

namespace run {

namespace {

namespace ui = platform::ui;

// Flag bit of each counter; counter 4 has no activity.
bool Due(Client& c, int k, int threshold, bool flag) {
  if (c.tickCount[k] < threshold) return false;
  if (!flag) {
    c.tickCount[k] = 0;
    return false;
  }
  return true;
}

// The turn clock prompts below 6 seconds; the ready clock only turns red.
void ShowClock(Client& c, int warnBelow, bool prompt) {
  ui::Label* n = c.MainForm.Number;
  n->SetCaption(std::to_string(c.g_nClock));
  if (c.g_nClock < warnBelow) {
    if (prompt && c.g_bVoice) media::PlayWarning(c);
    n->SetForeColor(kClockRed);
  } else {
    n->SetForeColor(kClockGreen);
  }
}

void ReceiveStep(Client& c) {
  if (c.g_bInGame && ++c.g_nIdleTicks >= kIdleLimit) {
    if (!session::HallExists(c)) platform::EndProgram(0);
    session::SysLine(c, 0, "已经与服务器断开连接，请重新入座！");
    c.MainForm.form.SetWindowState(ui::WindowState::Minimized);
    session::RestoreHall(c);
    c.g_bTableCleared = false;
    table::LeaveTable(c);
    session::ResetTable(c);
    protocol::ClearTable(c);
    c.g_nIdleTicks = 0;
  }
  if (protocol::TakeMessage(c) && c.g_bInGame) c.g_nIdleTicks = 0;
  c.tickCount[1] = session::RecvHeld(c) >= protocol::kMsgLen ? 1 : 0;
}

void LoginStep(Client& c) {
  session::PostToHall(c, session::kHallReconnect);
  if (c.Winsock1.State() == platform::kSockConnected) {
    c.g_bLoginSent = true;
    session::PostToHall(c, session::kHallQuery);
    c.Winsock1.SendData(c.session.LoginMsg);
    c.Disconnect_Flag = true;
    c.tickCount[5] = 0;
    c.Login_Flag = false;
    if (c.Prop_GameDllState > 0) props::rec_state(c, 3, true);
  }
  c.tickCount[2] = 0;
}

void BlinkStep(Client& c) {
  ui::Image* b = c.MainForm.AnNiu[1];
  int& count = c.tableUi.g_nBlinkCount;
  if (count < 1) {
    table::LoadPic(c, b, table::AnNiuId(c, 2));
    c.Blink_Flag = false;
    c.tickCount[3] = 0;
    return;
  }
  table::LoadPic(c, b, table::AnNiuId(c, count % 2 == 1 ? 2 : 3));
  --count;
  c.tickCount[3] = 0;
}

void CallClockStep(Client& c) {
  const double now = c.loop.TimeOfDay();
  double elapsed = now - c.session.callClockLast;
  if (elapsed < 0) elapsed += 86400;  // past midnight
  if (elapsed < 1.0) return;
  c.session.callClockLast = now;
  if (c.g_nClock > 0) {
    --c.g_nClock;
    ui::Label* n = c.MainForm.Number;
    n->SetCaption(std::to_string(c.g_nClock));
    if (c.g_nClock < 4) {
      if (c.g_bVoice && !c.g_bBossKey) media::PlayWarning(c);
      n->SetForeColor(kClockRed);
    } else {
      n->SetForeColor(kClockGreen);
    }
  } else {
    table::PressDecline(c);
  }
}

void TurnClockStep(Client& c) {
  table::MainForm& f = c.MainForm;
  if (c.g_nClock >= 1) {
    --c.g_nClock;
    ShowClock(c, 6, true);
  } else {
    for (int j = 0; j < 3; ++j) f.Operation[j]->SetVisible(false);
    if (c.g_bTurnActive) {
      if (!c.g_bAwayByKey) {
        ++c.g_nTimeouts;
        if (c.g_nTimeoutLimit > 0 && c.g_nTimeouts >= c.g_nTimeoutLimit) table::Pic1_KeyDown(c, ui::key::kF1);
      }
      for (int i = 0; i < 14; ++i) {
        ui::Image* card = f.cardImage[0][i];
        if (card->Top() < c.g_CardTop) card->SetTop(c.g_CardTop);
      }
      if (c.g_bLeading) {
        table::HintLead(c);
        table::PlaySelected(c);
      } else {
        // The press clears the count; consecutive time-outs must add up.
        const int16_t kept = c.g_nTimeouts;
        table::PressPass(c);
        c.g_nTimeouts = kept;
      }
    }
    c.g_bCanPlay = false;
    f.Time_Img->SetVisible(false);
    f.Number->SetVisible(false);
    c.g_nClock = c.g_nPlayTime;
    c.Clock_Flag = false;
  }
  c.tickCount[6] = 0;
}

void ReadyClockStep(Client& c) {
  table::MainForm& f = c.MainForm;
  if (c.g_nClock >= 1) {
    --c.g_nClock;
    ShowClock(c, 6, false);
  } else {
    f.Number->SetVisible(false);
    f.Time_Img->SetVisible(false);
    if (!c.g_bTableCleared) {
      table::LoadPic(c, f.AnNiu[2], table::AnNiuId(c, 6));
      c.g_AnNiuState[2] = 1;
      protocol::ClearTable(c);
      session::ResetSession(c);
      c.g_bTableCleared = true;
    }
    Msg ready{};
    ready[3] = 16;
    ready[6] = c.custom[0].seat;
    ready[15] = 1;
    session::SendMsg(c, ready);
    c.g_bReady = true;
    if (c.g_bShuffling && c.g_bShuffle) {
      protocol::StartShuffleDisplay(c);
      c.g_bShuffling = false;
    }
    c.Ready_Flag = false;
  }
  c.tickCount[7] = 0;
}

void WatchStep(Client& c) {
  if (c.Winsock1.State() != platform::kSockConnected) {
    props::rec_state(c, 3, false);
    if (!session::HallExists(c)) platform::EndProgram(0);
    if (c.g_bCanReconnect) {
      c.g_bSeated = false;
      c.Disconnect_Flag = false;
      c.tickCount[5] = 0;
      dialogs::LoadReconnectDialog(c);
    }
  }
  c.tickCount[5] = 0;
}

}  // namespace

void TimerBong_Timer(Client& c) {
  platform::Timer& timer = c.MainForm.TimerBong;
  // 1.
  timer.SetEnabled(false);
  // 16-bit counters: a counter whose activity cannot run (turn clock while
  // not seated) stops at the top instead of overflowing.
  for (int16_t& k : c.tickCount)
    if (k < INT16_MAX) ++k;
  // Step 13 runs on every path out. When the program ends the loop stops
  // with it, so re-enabling the timer on that way out changes nothing.
  struct Reenable {
    platform::Timer& t;
    ~Reenable() { t.SetEnabled(true); }
  } reenable{timer};

  if (Due(c, 0, kSendTicks, c.Send_Flag)) {  // 2.
    session::SendPump(c);
    c.tickCount[0] = 0;
  }
  if (Due(c, 1, kRecvTicks, c.Recv_Flag)) ReceiveStep(c);                      // 3.
  if (Due(c, 2, kLoginTicks, c.Login_Flag)) LoginStep(c);                      // 4.
  if (Due(c, 3, kBlinkTicks, c.Blink_Flag)) BlinkStep(c);                      // 5.
  if (c.g_bCallClock && c.g_bSeated) CallClockStep(c);                         // 6.
  if (Due(c, 6, kClockTicks, c.Clock_Flag) && c.g_bSeated) TurnClockStep(c);   // 7.
  if (Due(c, 7, kReadyTicks, c.Ready_Flag) && c.g_bSeated) ReadyClockStep(c);  // 8.
  if (Due(c, 5, kWatchTicks, c.Disconnect_Flag)) WatchStep(c);                 // 9.
  props::PollSendBuff(c);                                                      // 10.
  props::SettlementRelease(c);                                                 // 11.
  if (c.props.g_bPropReady) props::ChestCountdownStep(c);                      // 12.
}

bool TickIdle(const Client& c) {
  // Steps 2-9 in order; each line names what would make its step act.
  // The send step sends what is queued; with nothing queued it only lowers
  // the flag, which SkipIdleTicks does for it.
  if (c.Send_Flag && session::SendHeld(c) >= protocol::kMsgLen) return false;
  if (c.Recv_Flag && (c.g_bInGame || session::RecvHeld(c) >= protocol::kMsgLen)) return false;
  if (c.Login_Flag || c.Blink_Flag) return false;
  if (c.g_bSeated && (c.g_bCallClock || c.Clock_Flag || c.Ready_Flag)) return false;
  if (c.Disconnect_Flag && c.Winsock1.State() != platform::kSockConnected) return false;
  return !props::WantsTick(c);  // 10-12
}

void SkipIdleTicks(Client& c, int64_t n) {
  if (n <= 0) return;
  c.ticksSkipped += n;
  // The send step runs on every tick while the flag is up (kSendTicks is 1)
  // and lowers it when nothing is queued.
  static_assert(kSendTicks == 1);
  c.Send_Flag = false;
  // Counters reach their threshold and start again at 0; the two clock
  // counters whose flag is up while not seated climb to the top and stay.
  // Counter 4 has no step.
  struct Step {
    int k, threshold;
    bool climbs;
  };
  const Step steps[] = {{0, kSendTicks, false},  {1, kRecvTicks, false},
                        {2, kLoginTicks, false}, {3, kBlinkTicks, false},
                        {6, kClockTicks, c.Clock_Flag}, {7, kReadyTicks, c.Ready_Flag},
                        {5, kWatchTicks, false}};
  auto climb = [](int16_t& v, int64_t by) {
    v = static_cast<int16_t>(std::min<int64_t>(INT16_MAX, v + by));
  };
  climb(c.tickCount[4], n);
  for (const Step& s : steps) {
    int16_t& v = c.tickCount[s.k];
    if (s.climbs || (v < s.threshold && v + n < s.threshold)) {
      climb(v, n);
      continue;
    }
    // The first tick that reaches the threshold sets 0; from there the
    // counter goes round 0 .. threshold-1.
    const int64_t toReset = std::max<int64_t>(1, s.threshold - v);
    v = static_cast<int16_t>((n - toReset) % s.threshold);
  }
}

}  // namespace run
