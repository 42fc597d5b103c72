/*
 * Takes the client off the table in one pass. It clears the flags and timers, closes the socket
 * and waits until it is no longer connected. It then empties each seat's panel, user record and
 * result windows, resets counters, the start button and the wealth display, and shuts the plug-in
 * down when it is loaded.
 */
#include "table/leave.h"

#include "props/prop_gate.h"
#include "results/records.h"
#include "session/rings.h"
#include "table/pictures.h"

namespace table {

void LeaveTable(state::Client& c) {
  MainForm& f = c.MainForm;
  c.g_bInGame = false;
  // Results still arriving are left behind with the table: nothing settles
  // after leaving (the plug-in's shut-down below included).
  c.g_bSettling = false;
  c.g_bResultPending = false;
  // The start button's state returns to 1, the value the layout pass gives it.
  c.g_AnNiuState[2] = 1;
  c.Send_Flag = c.Recv_Flag = c.Login_Flag = c.Blink_Flag = false;
  c.Disconnect_Flag = c.Clock_Flag = c.Ready_Flag = false;
  c.tickCount[5] = 0;
  f.TimerBong.SetEnabled(false);
  f.TimerKeepAlive.SetEnabled(false);
  f.Sysmsg[0]->Clear();
  f.Sysmsg[1]->Clear();
  c.Winsock1.Close();
  c.g_bLoginSent = false;
  // The socket leaves the connected state on Close; events pending for it
  // are handled meanwhile.
  while (c.Winsock1.State() == platform::kSockConnected) c.loop.PumpFor(10);

  // Clears all four seats' panels and user records, so nothing from this table shows at the next
  // one.
  for (int p = 0; p < 4; ++p) {
    f.Tou[p]->SetPicture(nullptr);
    f.Nid[p]->SetCaption("");
    f.Cash[p]->SetCaption("");
    f.Level[p]->SetCaption("");
    c.custom[p].name.clear();
    c.custom[p].seat = 0;
    state::UserInfo& u = c.userinfo[p];
    u.nickname.clear();
    u.face.clear();
    u.title.clear();
    u.levelName.clear();
    u.sex = 0;
    u.valueA = u.valueB = u.gold = u.valueC = u.valueD = u.valueE = u.valueF = 0;
    u.info1 = u.info2 = u.winCount = u.loseCount = 0;
  }
  // Also empties and hides the Hero and Score settlement windows. Score has two state lines per
  // seat, p and p + 4.
  for (int p = 0; p < 4; ++p) {
    c.Hero.Tou[p]->SetPicture(nullptr);
    c.Hero.ID[p]->SetCaption("");
    c.Hero.Num->Clear();
    c.Hero.Grade[p]->Clear();
    c.Hero.form.Hide();
    c.Score.Tou[p]->SetPicture(nullptr);
    c.Score.ID[p]->SetCaption("");
    c.Score.State[p]->Clear();
    c.Score.State[p + 4]->Clear();
    c.Score.form.Hide();
    c.results.g_TotalScore[p] = 0;
    c.Hero.sunScore[p]->SetVisible(false);
    f.Speak[p]->SetVisible(false);
    f.OK[p]->SetVisible(false);
  }
  // The records file is one per table, not per position: deleted once.
  results::DeleteGameRecords(c);
  c.Talk.Text1->Clear();
  session::ResetRings(c);
  c.g_nJoinCount = 0;
  c.g_bInGame = false;
  // The window is minimised only after all state is cleared.
  f.form.SetWindowState(platform::ui::WindowState::Minimized);
  c.g_nTimeouts = 0;
  c.g_bAwayByKey = false;
  c.tableUi.imgword1Hover = c.tableUi.imgword2Hover = false;
  c.frmOtherExit.form.Unload();
  c.frmExit.form.Unload();
  c.results.g_nGameCount = 0;
  // Entry 4 is the first-start look. It matches what AnNiuNormal gives for the start button once
  // the lines around this one zero the game count and set g_bFirstStart.
  LoadPic(c, f.AnNiu[2], AnNiuId(c, 4));
  for (auto* a : f.ImagA) {
    a->SetVisible(false);
    a->SetEnabled(false);
  }
  c.tableUi.g_bFirstStart = true;
  f.lbwealth->SetCaption("0");
  f.lbwealth->SetVisible(false);
  f.Imgwealth->SetVisible(false);
  c.g_nWealth = {0, 0, 0, 0};
  // The plug-in is shut down only while it is loaded and present. This runs after g_bSettling is
  // cleared, so its shutdown settles nothing.
  if (c.Prop_GameDllState > 0 && c.props.plugin) props::ShutDown(c, 0);
  f.Chat->SetText("");
}

}  // namespace table
