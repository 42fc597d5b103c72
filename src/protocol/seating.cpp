#include "protocol/seating.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogs/exit_dialogs.h"
#include "dialogs/window_services.h"
#include "platform/end_program.h"
#include "props/prop_gate.h"
#include "protocol/table_state.h"
#include "session/hall.h"
#include "session/rings.h"
#include "session/sys_line.h"
#include "table/pictures.h"
#include "table/seats.h"

namespace protocol {

using state::Client;
using session::SysLine;
namespace ui = platform::ui;

namespace {

const char* const kShuffleTexts[4] = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....",
                                      "正在随机换座中....."};

std::string TimeText(const Client& c) {
  const long secs = static_cast<long>(c.loop.TimeOfDay()) % 86400;
  return std::to_string(secs / 3600) + ":" + std::to_string(secs / 60 % 60) + ":" + std::to_string(secs % 60);
}

// Shows lbwealth with the wealth factor, or hides it with its icon.
void ShowWealth(Client& c, bool on) {
  c.MainForm.Imgwealth->SetVisible(on);
  c.MainForm.lbwealth->SetVisible(on);
}

}  // namespace

void StartShuffleDisplay(Client& c) {
  table::MainForm& f = c.MainForm;
  f.ImgShuffle->SetVisible(true);
  f.ImgShuffle->ZOrder(0);
  f.LblShuffle->SetVisible(true);
  f.LblShuffle->ZOrder(0);
  f.TimerShuffle.SetInterval(300);
  f.TimerShuffle.SetEnabled(true);
  f.LblShuffle->SetCaption(kShuffleTexts[0]);
  c.tableUi.shuffleStep = 0;
  c.g_bShuffleAnim = true;
  if (dialogs::NavigateView(c, f.WebBrowser2, c.g_strShufflePage)) {
    f.WebBrowser2->ZOrder(0);
    f.WebBrowser2->SetVisible(true);
  }
}

namespace {

// A player at position p (1-3) left or was removed: the panel, the records
// of the position and the wealth factor it carried are cleared.
void ClearPosition(Client& c, int p) {
  table::MainForm& f = c.MainForm;
  c.g_bTableCleared = false;
  // A departure the table never saw arrive (the count was reset by a result
  // record) must not take the count below an empty table.
  if (c.g_nJoinCount > 0) --c.g_nJoinCount;
  f.OK[p]->SetVisible(false);
  f.Tou[p]->SetPicture(nullptr);
  f.Nid[p]->SetCaption("");
  f.Cash[p]->SetCaption("");
  f.Level[p]->SetCaption("");
  SysLine(c, 0, c.userinfo[p].nickname + "退出了游戏 " + TimeText(c), false);
  c.MainForm.Sysmsg[1]->Clear();
  c.custom[p].name.clear();
  c.userinfo[p] = state::UserInfo{};
  c.Hero.Tou[p]->SetPicture(nullptr);
  c.Hero.ID[p]->SetCaption("");
  props::ClearUser(c, p);
  if (c.isWealthMutiple != 0) {
    c.g_nWealth[p] = 0;
    f.lbwealth->SetCaption(std::to_string(MinWealth(c)));
    ShowWealth(c, true);
  } else {
    ShowWealth(c, false);
  }
}

void MarkStartPressed(Client& c) {
  table::LoadPic(c, c.MainForm.AnNiu[2], table::AnNiuId(c, 6));
  c.g_AnNiuState[2] = 1;
  ClearTable(c);
  session::ResetTable(c);
  c.g_bTableCleared = true;
}

bool OthersReady(const Client& c) {
  return c.MainForm.OK[1]->Visible() && c.MainForm.OK[2]->Visible() && c.MainForm.OK[3]->Visible();
}

double ApplyAmount(double gold, double amount) {
  const double v = gold + amount;
  return v < 0 ? 0 : v;
}

double SignedAmount(const Msg& msg) {
  const double magnitude = ReadAmountLE(msg, 17);
  return msg[16] != 0 ? -magnitude : magnitude;
}

void EndSpectating(Client& c) {
  c.messageBoxes.Show("Tarnel", "有用户退出，旁观结束！");
  platform::EndProgram(0);
}

}  // namespace

void StopShuffle(Client& c) {
  table::MainForm& f = c.MainForm;
  f.TimerShuffle.SetEnabled(false);
  f.LblShuffle->SetVisible(false);
  f.ImgShuffle->SetVisible(false);
  f.WebBrowser2->SetVisible(false);
  c.g_bShuffling = false;
  c.g_bShuffleAnim = false;
}

int32_t MinWealth(const Client& c) {
  int32_t best = 0;
  for (int32_t w : c.g_nWealth)
    if (w > 0 && (best == 0 || w < best)) best = w;
  return best;
}

void PlaceWealthLabel(Client& c) {
  table::MainForm& f = c.MainForm;
  const double v = std::atof(f.lbwealth->Caption().c_str());
  const bool full = c.g_ScaleX >= 1.0f;
  if (v > 99) {
    f.lbwealth->SetFontSize(13);
    f.lbwealth->Move(state::ScaleX(c, full ? 58 : 72), state::ScaleY(c, full ? 504 : 497));
  } else {
    f.lbwealth->SetFontSize(14);
    f.lbwealth->Move(state::ScaleX(c, full ? 62 : 74), f.Imgwealth->Top() + 4);
  }
}

int AvatarIndex(const std::string& face) {
  int n = 0;
  auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : 0; };
  if (face.size() == 2) {
    n = digit(face[1]) - 1;
  } else if (face.size() == 3) {
    n = digit(face[1]) * 10 + digit(face[2]) - 1;
  }
  // A face code outside the avatar set (including "m0") shows avatar 0.
  if (n >= 10 || n < 0) n = 0;
  if (!face.empty() && face[0] == 'w') n += 10;
  return n;
}

void ReadUserInfo(Client& c, int p, const Msg& msg) {
  state::UserInfo& u = c.userinfo[p];
  u.account = ReadByteString(msg, 168, 16);
  u.nickname = ReadGbkString(msg, 16, 32);
  u.face = ReadByteString(msg, 48, 16);
  if (u.face.empty()) u.face = "m1";
  u.sex = msg[64];
  u.title = ReadGbkString(msg, 72, 8);
  u.valueA = ReadAmountLE(msg, 80);
  u.valueB = ReadAmountLE(msg, 88);
  u.gold = ReadAmountLE(msg, 96);
  u.valueC = ReadAmountLE(msg, 104);
  u.levelName = ReadGbkString(msg, 112, 16);
  u.valueD = ReadAmountLE(msg, 128);
  u.valueE = ReadAmountLE(msg, 136);
  u.valueF = ReadAmountLE(msg, 144);
  u.info1 = static_cast<int32_t>(ReadU32LE(msg, 152));
  u.info2 = static_cast<int32_t>(ReadU32LE(msg, 156));
  u.winCount = static_cast<int32_t>(ReadU32LE(msg, 160));
  u.loseCount = static_cast<int32_t>(ReadU32LE(msg, 164));
  u.groupText = ReadGbkString(msg, 184, 24);
  u.voice1 = ReadByteString(msg, 210, 8);
  u.voice2 = ReadByteString(msg, 218, 8);
  u.valueG = ReadAmountLE(msg, 226);
}

// Type 18, login reply: byte 15 verdict, byte 11 seconds per turn, bytes
// 16-115 advertisement name (byte string).
void LoginReply(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  ClearTable(c);
  f.TimerKeepAlive.SetInterval(5000);
  f.TimerKeepAlive.SetEnabled(true);
  c.g_bHoldSmoke = c.g_bHoldSmoke2 = false;
  c.SmokeMsg.fill(0);
  c.SmokeMsg2.fill(0);
  c.g_bSettling = false;
  c.g_bPlayed = 0;
  c.g_bTimeLimit = true;
  c.g_bLoginSent = false;
  if (msg[15] == 1) {
    c.g_bSeated = true;
    session::PostToHall(c, session::kHallQuery);
    c.g_nTimeoutLimit = 2;
    SysLine(c, 0, "连接服务器成功！");
    SysLine(c, 1, "欢迎进入Quillmere！");
    c.g_bCanReconnect = true;
    c.g_nPlayTime = c.g_bAway ? 2 : msg[11];
    c.g_strAdName = ReadByteString(msg, 16, 100);
    if (!c.g_strAdName.empty()) {
      c.g_strShufflePage = c.g_strAdName + ".gamead";
      if (dialogs::NavigateView(c, f.WebBrowser1, c.g_strAdName)) f.WebBrowser1->SetVisible(true);
    }
    return;
  }
  session::PostToHall(c, session::kHallReconnect);
  SysLine(
      c, 0,
      msg[15] == 2 ? "启动游戏失败，请重新在大厅就座后进入游戏！" : "验证错误，请重新在大厅就座后进入游戏！");
  session::RestoreHall(c);
  // The table's window ends with it, so the lobby learns the reason from the
  // exit status: 4 the game could not be started (the account is seated
  // already, or no seat is free), 3 the verification failed.
  platform::EndProgram(msg[15] == 2 ? kExitNoSeat : kExitLoginRefused);
}

// Type 16, table notice: byte 15 kind; end-of-game notice: byte 11 shuffle,
// byte 13 start the animation now, bytes 16-19 wealth factor; removal:
// byte 6 removed seats (several bits), byte 11 which text the player sees.
void TableNotice(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  const uint8_t kind = msg[15];
  if (kind == 0) {
    if (c.g_bTimeLimit) {
      c.g_bTimeLimit = false;
      if (!c.g_bWatch) {
        if (msg[11] == 1) c.g_bShuffle = true;
        ui::Image* icon = f.Imgwealth;
        f.Time_Img->Move(icon->Left() + icon->Width() - state::ScaleX(c, 50),
                         icon->Top() - state::ScaleY(c, 120));
        f.Number->Move(f.Time_Img->Left() + state::ScaleX(c, 48),
                       f.Time_Img->Top() + state::ScaleY(c, 5));
        f.ImgShuffle->Move(f.Time_Img->Left() + f.Time_Img->Width() + state::ScaleX(c, 6),
                           f.Number->Top() + state::ScaleY(c, 2));
        f.LblShuffle->Move(f.ImgShuffle->Left(), f.ImgShuffle->Top() + state::ScaleY(c, 6));
        c.g_bShuffling = true;
        f.WebBrowser2->Move(f.ImgShuffle->Left(), f.ImgShuffle->Top() + f.ImgShuffle->Height(),
                            f.ImgShuffle->Width(), 2 * f.ImgShuffle->Height());
        if (msg[13] == 1) StartShuffleDisplay(c);
      }
    }
    if (c.isWealthMutiple != 0) {
      c.isWealthMutiple = static_cast<int32_t>(ReadU32LE(msg, 16));
      f.lbwealth->SetCaption(std::to_string(c.isWealthMutiple));
      PlaceWealthLabel(c);
      ShowWealth(c, c.isWealthMutiple != 0);
    } else {
      ShowWealth(c, false);
    }
    return;
  }
  if (kind == 1) return;
  if (kind == 2) {
    f.WebBrowser2->SetVisible(false);
    return;
  }
  // Removal for lack of gold; the mask may name several seats, each handled
  // in seat order.
  StopShuffle(c);
  const uint8_t mask = msg[6] & 0x0F;
  for (int k = 0; k < 4; ++k) {
    if (!(mask & (1 << k))) continue;
    const int p = table::Position(c, 1 << k);
    if (p < 0) continue;
    SysLine(c, 0, "玩家" + c.userinfo[p].nickname + "金币不够，退出游戏！");
    c.g_bTableCleared = false;
    c.g_bInGame = false;
    if (p != 0) continue;
    dialogs::CentreOverTable(c, c.Score.form);
    c.Score.form.Show();
    const char* text = (msg[11] & c.custom[0].seat) ? "您的金币不够，请更换房间或充值后继续游戏！"
                                                    : "您的金币不够，请领取低保或充值后继续游戏！";
    if (f.form.Minimized())
      c.frmOtherExit.Label1->SetCaption(text);
    else
      dialogs::ShowOtherExit(c, text);
    for (int q = 1; q <= 3; ++q)
      if (!c.custom[q].name.empty()) ClearPosition(c, q);  // ClearUser included
    f.TimerKeepAlive.SetEnabled(false);
    c.Ready_Flag = false;
    c.Disconnect_Flag = false;
    c.tickCount[5] = 0;
    c.g_bInGame = false;
    c.g_bTableCleared = false;
    DropTable(c);
    dialogs::SendLeave(c);
    props::DeferExitOrClose(c);
  }
  if (c.g_bWatch) EndSpectating(c);
}

// Type 20, player information (layout in ReadUserInfo): byte 6 own seat
// (while unknown), byte 208 ready, byte 226 seat of the player, bytes
// 234-237 wealth factor, byte 255 no plug-in.
void PlayerInfo(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  // 1.
  if (f.TimerShuffle.Enabled() || f.LblShuffle->Visible() || c.g_bShuffling) StopShuffle(c);
  f.WebBrowser2->SetVisible(false);
  c.g_bQuit = false;
  // 2.
  const std::string account = ReadByteString(msg, 168, 16);
  // Only the value 3 is looked at (step 17, which moves it to 4): holding it
  // at 4 keeps a long run of repeated messages from wrapping the 16-bit
  // counter back round to 3.
  if (c.g_nInfoCount < 4) ++c.g_nInfoCount;
  // 3. The local seat is learnt from the first player-information message;
  // only a single seat bit is taken.
  if (c.custom[0].seat == 0 && protocol::SeatOfMask(msg[6] & 0x0F) >= 0) c.custom[0].seat = msg[6] & 0x0F;
  // 4. A message without a valid seat changes nothing that needs a seat.
  const int p = table::Position(c, msg[226] & 0x0F);
  if (p < 0) return;
  // The server sends every record again after a game; when the player's own
  // ready went out before it was read (a quick 继续, or the ready clock), the
  // button stays pressed: a second ready would be refused by the server,
  // which drops a connection after enough refusals.
  if (p == 0 && !c.g_bReady) c.g_AnNiuState[2] = 0;
  // 5.
  // A table has four seats: repeated information for a seated player does
  // not count a fifth one (the four-player steps below look for exactly 4).
  const int before = c.g_nJoinCount;
  if (c.g_nJoinCount < 4) ++c.g_nJoinCount;
  if (before == 3 && c.g_bPlayed == 0) {
    f.form.SetWindowState(ui::WindowState::Normal);
    session::MinimizeHall(c);
    c.desktop.Activate(&f.form);
  }
  // 6.
  c.custom[p].name = account;
  if (p > 0) props::ClearUser(c, p);
  // 7.
  c.isWealthMutiple = static_cast<int32_t>(ReadU32LE(msg, 234));
  if (c.isWealthMutiple != 0) {
    c.g_nWealth[p] = c.isWealthMutiple;
    f.lbwealth->SetCaption(std::to_string(MinWealth(c)));
    PlaceWealthLabel(c);
    ShowWealth(c, true);
  } else {
    ShowWealth(c, false);
  }
  // 8, 9.
  if (p > 0) c.custom[p].seat = msg[226] & 0x0F;
  ReadUserInfo(c, p, msg);
  // 10.
  const double gold = c.userinfo[p].gold;
  const int cls = gold < 20000 ? 0 : gold < 60000 ? 1 : 2;
  // 11.
  if (msg[255] != 0 || c.Prop_swicth != 1)
    c.Prop_GameDllState = -1;
  else if (c.Prop_GameDllState == 0)
    props::StartPlugin(c);
  props::SetUserinfo(c, p, msg);
  // 12.
  table::LoadPic(c, f.OK[p], table::MarkerId(cls));
  if (msg[208] == 1) f.OK[p]->SetVisible(true);
  // 13.
  if (c.g_bPlayed != 0 && OthersReady(c)) MarkStartPressed(c);
  // 14.
  const int n = AvatarIndex(c.userinfo[p].face);
  table::LoadPic(c, f.Tou[p], table::AvatarId(n));
  table::LoadPic(c, c.Score.Tou[p], table::AvatarId(n));
  table::LoadPic(c, c.Hero.Tou[p], table::AvatarId(n));
  c.results.ScoreHead[p] = {c.userinfo[p].nickname, n};
  // 15.
  f.Nid[p]->SetCaption("[" + c.userinfo[p].groupText + "] " + c.userinfo[p].nickname);
  f.Cash[p]->SetCaption("金币" + FormatAmount(gold));
  f.Level[p]->SetCaption(c.userinfo[p].levelName);
  f.Nid[p]->SetVisible(true);
  f.Cash[p]->SetVisible(true);
  f.Level[p]->SetVisible(true);
  c.Hero.ID[p]->SetCaption(c.userinfo[p].nickname);
  // 16.
  if (c.g_nJoinCount == 4 && !c.g_bTableCleared) {
    ClearTable(c);
    session::ResetTable(c);
    c.g_bTableCleared = true;
    SysLine(c, 0, "游戏将在15秒内开始");
  }
  // 17.
  if (c.g_nInfoCount == 3) {
    c.g_nInfoCount = 4;
    c.g_AnNiuState[5] = 0;
    c.g_AnNiuState[6] = 0;
  }
}

// Type 21, player left: byte 8 name stored one higher, byte 11 ready clock
// of 10 s, bytes 16-31 account name.
void PlayerLeft(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  if (f.TimerShuffle.Enabled() || f.LblShuffle->Visible() || c.g_bShuffling) StopShuffle(c);
  std::string name = ReadByteString(msg, 16, 16);
  if (msg[8] == 1 && !name.empty()) name[0] = static_cast<char>(msg[16] - 1);
  // An empty name names nobody: after leaving a table the local name is
  // empty too, and a malformed departure must not end the program.
  if (!name.empty() && name == c.custom[0].name) platform::EndProgram(0);
  for (int p = 1; p <= 3; ++p)
    if (!name.empty() && c.custom[p].name == name) ClearPosition(c, p);
  if (c.g_bTimeLimit) {
    c.g_bTimeLimit = false;
    c.g_AnNiuState[2] = 0;
    c.g_bInGame = false;
    c.g_bReady = false;
    c.g_bTableCleared = false;
    if (!c.g_bWatch) {
      c.Ready_Flag = true;
      c.tickCount[7] = 0;
      c.g_nClock = c.g_bBossKey ? 1 : msg[11] == 1 ? 10 : 15;
      f.Number->SetCaption(std::to_string(c.g_nClock));
      f.Number->SetForeColor(ui::kBlack);
      f.Number->SetVisible(true);
      f.Time_Img->SetVisible(true);
      f.Time_Img->ZOrder(0);
      f.Number->ZOrder(0);
    }
  }
  if (!f.TimerKeepAlive.Enabled()) f.TimerKeepAlive.SetEnabled(true);
  if (c.g_bWatch) EndSpectating(c);
}

// Type 22, server notice: bytes 16-215, GBK.
void ServerNotice(Client& c, const Msg& msg) {
  if (!c.g_bBossKey) c.Hero.form.Show();
  c.loop.BlockFor(2000);
  const std::string text = ReadGbkString(msg, 16, 200);
  props::DeferExitOrClose(c);
  dialogs::ShowOtherExit(c, text);
}

// Type 23, player ready: byte 15 ready, bytes 16-31 account name.
void PlayerReady(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  const std::string name = ReadByteString(msg, 16, 16);
  if (msg[15] == 1) {
    for (int p = 0; p < 4; ++p) {
      if (!f.Nid[p]->Caption().empty() && c.custom[p].name == name) {
        f.OK[p]->SetVisible(true);
        f.OK[p]->ZOrder(0);
      }
    }
  }
  if (c.g_bPlayed == 0 && OthersReady(c)) MarkStartPressed(c);
}

// Type 29, reconnect reply: byte 15 = 1 accepted.
void ReconnectReply(Client& c, const Msg& msg) {
  if (msg[15] == 1) {
    c.g_bSeated = true;
    c.g_bReconnected = true;
    // The reply answers the reconnect message as 18 answers the login: the
    // lobby's query must not hear "login not answered" for ever.
    c.g_bLoginSent = false;
    c.MainForm.Sysmsg[1]->Clear();
    SysLine(c, 0, "正在重连服务器，请等待...！");
    props::rec_state(c, 3, true);
    return;
  }
  props::TableClosing(c);
  c.messageBoxes.Show("Tarnel", "重连服务器失败，退出后请重新入座！");
  session::RestoreHall(c);
  platform::EndProgram(0);
}

// Type 91: byte 16 sign, bytes 17-24 magnitude.
void OwnGoldChange(Client& c, const Msg& msg) {
  c.userinfo[0].gold = ApplyAmount(c.userinfo[0].gold, SignedAmount(msg));
  c.MainForm.Cash[0]->SetCaption("金币" + FormatAmount(c.userinfo[0].gold));
}

// Type 92: as 91, bytes 25-41 account name (GBK).
void OtherGoldChange(Client& c, const Msg& msg) {
  const double amount = SignedAmount(msg);
  const std::string name = ReadGbkString(msg, 25, 17);
  for (int p = 1; p <= 3; ++p) {
    if (name == c.userinfo[p].account) {
      c.userinfo[p].gold = ApplyAmount(c.userinfo[p].gold, amount);
      c.MainForm.Cash[p]->SetCaption("金币" + FormatAmount(c.userinfo[p].gold));
      return;
    }
  }
}

void DropTable(Client& c) {
  table::MainForm& f = c.MainForm;
  c.Ready_Flag = false;
  c.Disconnect_Flag = false;
  c.tickCount[5] = 0;
  c.g_bInGame = false;
  c.g_bTableCleared = false;
  for (int p = 1; p <= 3; ++p) {
    f.OK[p]->SetVisible(false);
    f.Tou[p]->SetPicture(nullptr);
    f.Sysmsg[0]->Clear();
    c.custom[p].name.clear();
    c.userinfo[p] = state::UserInfo{};
  }
  c.Winsock1.Close();
  if (!f.form.Minimized()) {
    c.Hero.form.Show();
    c.Score.form.Show();
  }
  c.loop.BlockFor(2000);
  c.tableUi.spectators = 0;
  session::ResetRings(c);
  c.g_nJoinCount = 0;
  // The removal has set the notice's text.
  dialogs::ShowOtherExit(c, c.frmOtherExit.Label1->Caption());
}

}  // namespace protocol
