#include "protocol/dispatch.h"

#include <exception>

#include "chat/chat.h"
#include "platform/end_program.h"
#include "props/prop_gate.h"
#include "protocol/seating.h"
#include "protocol/table_state.h"
#include "results/settlement.h"
#include "session/rings.h"
#include "table/pictures.h"
#include "table/play.h"
#include "table/seats.h"

namespace protocol {

using state::Client;

namespace {
// Receive checks a departure may wait for the results of a game: one check
// a tick while it waits, so 30 seconds. A chest show takes well under that.
constexpr int kDepartureWaitChecks = 600;
}  // namespace

void GameStart(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  if (c.Prop_GameDllState != 0) props::PrepareNewGame(c);
  if (c.isWealthMutiple != 0) {
    c.g_strWealthText = f.lbwealth->Caption();
    f.Imgwealth->SetVisible(true);
    f.lbwealth->SetVisible(true);
  } else {
    f.Imgwealth->SetVisible(false);
    f.lbwealth->SetVisible(false);
  }
  c.results.count = 0;
  ClearTable(c);
  for (int p = 0; p < 4; ++p) {
    f.OK[p]->SetVisible(false);
    f.OK[p]->SetEnabled(false);
    f.Speak[p]->SetVisible(false);
    f.Speak[p]->SetEnabled(false);
  }
  f.TimerKeepAlive.SetEnabled(false);
  // Prop actions held back during the last settlement go out now.
  if (c.SmokeMsg[3] != 0 && !c.g_bHoldSmoke) {
    session::SendMsg(c, c.SmokeMsg);
    c.SmokeMsg[3] = 0;
  }
  if (c.SmokeMsg2[3] != 0 && !c.g_bHoldSmoke2) {
    session::SendMsg(c, c.SmokeMsg2);
    c.SmokeMsg2[3] = 0;
  }
  c.g_bSettling = false;
  c.g_bShuffle = false;
  c.g_bHoldSmoke = false;
  c.g_bHoldSmoke2 = false;
  c.g_bPlayed = 1;
  c.g_nGameNo = ReadU32LE(msg, 268);
  c.g_bTimeLimit = true;
  c.g_bInGame = true;
  table::LoadPic(c, f.AnNiu[2], table::AnNiuId(c, 6));
  c.g_AnNiuState[2] = 1;
  if (c.frmExit.form.Visible()) c.frmExit.form.Unload();
  c.Ready_Flag = false;
  c.tickCount[7] = 0;
  c.Clock_Flag = false;
  c.play.g_bSortToggle = true;
  for (auto* ok : f.OK) ok->SetVisible(false);
  c.g_bNewGame = false;
}

void ResultRecord(Client& c, const Msg& msg) {
  table::MainForm& f = c.MainForm;
  if (!c.g_bSettling) {
    // First record: prop actions wait until the next game, departures until
    // the settlement has been shown.
    c.g_bHoldSmoke = true;
    c.g_bHoldSmoke2 = true;
    c.SmokeMsg.fill(0);
    c.SmokeMsg2.fill(0);
    c.g_bSettling = true;
  }
  f.Time_Img->SetVisible(false);
  f.Number->SetVisible(false);
  for (auto* s : f.Speak) {
    s->SetVisible(false);
    s->SetEnabled(false);
  }
  c.Clock_Flag = false;
  c.tickCount[6] = 0;
  for (auto* list : c.Score.State) list->Clear();
  // Only the record that completes the four settles the game: a record
  // beyond the fourth settles nothing twice.
  if (c.results.count < 4) {
    c.results.records[c.results.count++] = msg;
    if (c.results.count == 4) {
      if (c.Prop_GameDllState < 1)
        results::ShowSettlement(c);
      else
        props::ResultsArrived(c);
    }
  }
  c.play.g_nPicNext = 0;
  for (auto& rec : c.custom) rec.cardNum = 0;
  c.play.g_nAceShown = 0;
  c.g_nJoinCount = 0;
}

namespace {
void Route(Client& c, const Msg& msg) {
  switch (Type(msg)) {
    case 1:
      // Only the deal addressed to this seat counts.
      if ((msg[6] & 0x0F) != c.custom[0].seat || protocol::SeatOfMask(c.custom[0].seat) < 0) return;
      if (c.g_bNewGame) GameStart(c, msg);
      table::DealMsg(c, msg);
      return;
    case 2: table::CallTurnMsg(c, msg); return;
    case 3: table::CallAnswerMsg(c, msg); return;
    case 6: table::PlayMsg(c, msg); return;
    case 9: ResultRecord(c, msg); return;
    case 16: TableNotice(c, msg); return;
    case 18: LoginReply(c, msg); return;
    case 19: {
      // Bytes 236-239 (big-endian) 272 or 260: a prop message carried as
      // chat, for the plug-in only; every other type 19 is a chat line.
      const uint32_t marker = ReadU32BE(msg, 236);
      if (marker == 272 || marker == 260)
        props::Rec_MSG(c, msg);
      else
        chat::OnChatMessage(c, msg);
      return;
    }
    case 20: PlayerInfo(c, msg); return;
    case 21: PlayerLeft(c, msg); return;
    case 22: ServerNotice(c, msg); return;
    case 23: PlayerReady(c, msg); return;
    case 29: ReconnectReply(c, msg); return;
    case 91: OwnGoldChange(c, msg); return;
    case 92: OtherGoldChange(c, msg); return;
    case 46:
      if (props::Active(c)) c.props.resultInfoArrived = true;
      props::Rec_MSG(c, msg);
      return;
    default:
      // 44, 45 and every type the table does not know.
      props::Rec_MSG(c, msg);
      return;
  }
}
}  // namespace

bool TakeMessage(Client& c) {
  state::SessionState& s = c.session;
  constexpr int kRing = state::SessionState::kRingSize;
  if (session::RecvHeld(c) < kMsgLen) return false;
  const int start = s.RecvRead;
  // Messages start at multiples of 272 and the ring is 128 messages long, so
  // a message never straddles the end; the modulo only guards a ring whose
  // indices were reset mid-stream.
  for (int i = 0; i < kMsgLen; ++i) s.RecvMsg[i] = s.RecvBuf[(start + i) % kRing];
  s.RecvRead = (start + kMsgLen) % kRing;
  // A departure while the results arrive waits until the settlement has been
  // shown, and holds everything behind it; but never for ever: results that
  // have not settled within the limit never will, and settle with what is
  // known.
  if (Type(s.RecvMsg) == 21 && c.g_bSettling) {
    if (++s.departureWaitChecks < kDepartureWaitChecks) {
      s.RecvRead = start;
      return true;
    }
    props::SettleWithWhatIsKnown(c);
  }
  s.departureWaitChecks = 0;
  Msg msg = s.RecvMsg;
  Dispatch(c, msg);
  return true;
}

void Dispatch(Client& c, const Msg& msg) {
  if (Type(msg) != 29) {
    c.g_Token[0] = msg[kTokenByte];
    c.g_Token[1] = msg[kTokenByte + 1];
  }
  try {
    Route(c, msg);
  } catch (const platform::ProgramEnded&) {
    throw;
  } catch (const std::exception&) {
    // The failure ends this message only; the next one is handled normally.
  }
}

}  // namespace protocol
