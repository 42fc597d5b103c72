// The local player's card operations: raising and lowering hand cards, the
// six operation buttons, PlaySelected and the play message, the pass, the
// arrangements, the previous-trick view, the ace-call answer buttons and the
// start button.
#include <algorithm>

#include "dialogs/select.h"
#include "media/image_resource.h"
#include "media/table_sounds.h"
#include "platform/end_program.h"
#include "platform/socket.h"
#include "protocol/seating.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "rules/combination.h"
#include "rules/hint.h"
#include "rules/legality.h"
#include "rules/play.h"
#include "session/hall.h"
#include "session/rings.h"
#include "table/card_view.h"
#include "table/leave.h"
#include "table/pictures.h"
#include "table/play.h"

namespace table {

using state::Client;
namespace ui = platform::ui;

namespace {

int OperationNormal(int j) {
  return j <= 2 ? 3 * j : 2 * j + 3;
}
int OperationHover(int j) {
  return j <= 2 ? 3 * j + 1 : 2 * j + 4;
}

void HideClock(Client& c) {
  c.MainForm.Number->SetVisible(false);
  c.MainForm.Time_Img->SetVisible(false);
}

// The raised cards collected as PlaySelected collects them.
rules::Selection CollectRaised(Client& c) {
  const std::vector<rules::CardCode> hand = HandCodes(c);
  return rules::SelectedCards(hand, RaisedCards(c));
}

// Raises the cards of a mask by one fifth of their height (the hint's way).
void RaiseMask(Client& c, rules::HandMask mask, bool byTwenty) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  for (int j = 0; j < n; ++j) {
    if (!rules::Has(mask, j)) continue;
    ui::Image* img = CardPic(c, 0, c.custom[0].card[j].pic);
    if (img) RaiseCard(c, j, byTwenty ? 20 : img->Height() / 5);
  }
}

void HintPress(Client& c) {
  if (c.g_bSound) media::PlayEffect(c, "\\..\\common\\pk\\sys110.wav");
  LowerAll(c);
  if (c.play.table.Leading()) {
    HintLead(c);
    return;
  }
  const std::vector<rules::CardCode> hand = HandCodes(c);
  const rules::HandMask mask = rules::HintPress(c.play.hints, hand, c.play.table);
  // Nothing beats the table: the hint passes at once.
  if (mask == 0) {
    Operation_Click(c, 2);
    return;
  }
  RaiseMask(c, mask, false);
}

void Pass(Client& c) {
  MainForm& f = c.MainForm;
  if (c.g_bSound) media::PlayEffect(c, "\\..\\common\\pk\\sys080.wav");
  if (c.g_bCanPlay) {
    protocol::Msg m{};
    m[3] = 7;
    m[6] = c.custom[0].seat;
    m[15] = 1;
    session::SendMsg(c, m);
  }
  c.Clock_Flag = false;
  HideClock(c);
  c.play.g_bMyTurn = false;
  LowerAll(c);
  for (int j = 0; j < 3; ++j) {
    f.Operation[j]->SetVisible(false);
    f.Operation[j]->SetEnabled(false);
    LoadPic(c, f.Operation[j], OperationId(OperationNormal(j)));
    c.play.g_OperationHover[j] = false;
  }
  // A choice left open has nothing to play any more.
  dialogs::CloseSelect(c);
}

void Arrange(Client& c) {
  std::vector<rules::CardCode> codes = HandCodes(c);
  if (c.play.g_bSortToggle) {
    rules::SortHandByRank(codes);
    c.play.g_bSortToggle = false;
  } else {
    rules::SortHandByGroup(codes);
    c.play.g_bSortToggle = true;
  }
  for (size_t j = 0; j < codes.size(); ++j) c.custom[0].card[j].code = static_cast<uint32_t>(codes[j]);
  DrawSortedHand(c);
}

bool AnyPreviousTrick(const Client& c) {
  for (const auto& list : c.play.TablePicOld)
    if (PicListCount(list) > 0) return true;
  return false;
}

void ShowPreviousTrick(Client& c) {
  c.play.g_bPrevTrickReady = false;
  for (int p = 0; p < 4; ++p) HidePicList(c, p, c.play.TablePic[p]);
  for (int p = 0; p < 4; ++p) {
    const auto& list = c.play.TablePicOld[p];
    for (int i = 0; i < PicListCount(list); ++i) {
      if (ui::Image* img = CardPic(c, p, list[i])) {
        img->SetVisible(true);
        img->ZOrder(0);
      }
    }
  }
  c.MainForm.Timerformer.SetInterval(3000);
  c.MainForm.Timerformer.SetEnabled(true);
}

}  // namespace

// ---- Hint and play ---------------------------------------------------------------

void HintLead(Client& c) {
  const std::vector<rules::CardCode> hand = HandCodes(c);
  rules::HandMask mask = rules::HintLead(hand);
  if (mask == 0 && !hand.empty()) {
    // A hand without any card of 5..A (only 3s, 4s, 2s and jokers left)
    // gets its lowest card, so that a leading time-out still plays.
    int lowest = 0;
    for (int j = 1; j < static_cast<int>(hand.size()); ++j)
      if (rules::SortKeyOf(hand[j]) < rules::SortKeyOf(hand[lowest])) lowest = j;
    mask = rules::Bit(lowest);
  }
  RaiseMask(c, mask, true);
}

void PlaySelected(Client& c) {
  if (c.Winsock1.State() != platform::kSockConnected) return;
  const rules::Selection sel = CollectRaised(c);
  if (sel.n == 0) return;
  c.play.readings = rules::Classify(c.play.table.type, sel.Cards());
  const rules::Readings& r = c.play.readings;
  if (!r.ok) {
    dialogs::ShowChuPai(c);
    return;
  }
  if (r.num == 1) {
    if (rules::IsAllowed(r, 0, c.play.table))
      PlayReading(c, 0);
    else
      dialogs::ShowChuPai(c);
    return;
  }
  dialogs::OpenSelect(c);
}

// Message 7 (play): byte 6 own seat, 15 = 2, 16 the wild cards selected, 17
// the number of cards n, 18 the type, 20+i the card at combination position
// i (identifier nibble; the whole identifier byte for a card placed as
// wild), 40+4w..43+4w the w-th card placed as wild: stood-for rank x 16 +
// suit bit, own rank, byte 2 of its code, identifier byte.
bool PlayReading(Client& c, int k) {
  MainForm& f = c.MainForm;
  dialogs::CloseSelect(c);
  const rules::Selection sel = CollectRaised(c);
  const rules::PlayArrangement a = rules::ArrangePlay(sel, c.play.readings, k);
  if (!a.ok) {
    dialogs::ShowChuPai(c);
    return false;
  }
  // 5.
  c.g_nClock = c.g_nPlayTime;
  c.play.g_bMyTurn = false;
  c.Clock_Flag = false;
  HideClock(c);
  for (int j = 0; j < 3; ++j) {
    f.Operation[j]->SetVisible(false);
    f.Operation[j]->SetEnabled(false);
  }
  // 6.
  protocol::Msg m{};
  m[3] = 7;
  m[6] = c.custom[0].seat;
  m[15] = 2;
  m[16] = static_cast<uint8_t>(sel.wild);
  m[17] = static_cast<uint8_t>(a.n);
  m[18] = static_cast<uint8_t>(c.play.readings.Type(k));
  int w = 0;
  for (int i = 0; i < a.n; ++i) {
    const rules::PlaySlot& slot = a.slot[i];
    const rules::CardCode code = sel.cards[slot.sel];
    if (!slot.asWild) {
      m[20 + i] = static_cast<uint8_t>(rules::IdNibbleOf(code));
      continue;
    }
    m[20 + i] = static_cast<uint8_t>(rules::IdByteOf(code));
    const int at = 40 + 4 * w++;
    m[at] = static_cast<uint8_t>(slot.standsFor * 16 + code % 256);
    m[at + 1] = static_cast<uint8_t>(rules::RankOf(code));
    m[at + 2] = static_cast<uint8_t>((code / 65536) % 256);
    m[at + 3] = static_cast<uint8_t>(rules::IdByteOf(code));
  }
  // 7. Nothing is sent once the turn is over (the clock ran out while the
  // choice was open); the cards then stay in the hand.
  if (!c.g_bCanPlay) return false;
  session::SendMsg(c, m);
  auto& hand = c.custom[0];
  auto& list = c.play.TablePic[0];
  rules::HandMask played = 0;
  for (int i = 0; i < a.n; ++i) {
    const int j = sel.handIndex[a.slot[i].sel];
    played |= rules::Bit(j);
    const int pic = hand.card[j].pic;
    ui::Image* img = ShowLocalPlayCard(c, pic, i, a.n, static_cast<rules::CardCode>(hand.card[j].code));
    if (!img) continue;
    list[i] = static_cast<int16_t>(pic);
    if (a.slot[i].asWild) AddFrame(c, 0, img);
  }
  list[kPicListCount] = a.n;
  // 8. The played entries leave the hand; the others close up.
  int kept = 0;
  for (int j = 0; j < hand.cardNum && j < 14; ++j)
    if (!rules::Has(played, j)) hand.card[kept++] = hand.card[j];
  for (int j = kept; j < 14; ++j) hand.card[j] = state::CardEntry{};
  hand.cardNum = static_cast<int16_t>(kept);
  // 9., 10.
  LayOutHand(c);
  dialogs::HideChuPai(c);
  return true;
}

void PressPass(Client& c) {
  Operation_Click(c, 2);
}

void PressDecline(Client& c) {
  jiaoPai_Click(c, 1);
}

// ---- Buttons ---------------------------------------------------------------------

void Operation_Click(Client& c, int index) {
  if (index < 0 || index > 5 || !c.g_bSeated) return;
  if (index == 2) {
    c.g_nClock = c.g_nPlayTime;
    c.Clock_Flag = false;
    HideClock(c);
  }
  if (c.ChuPai.form.Visible()) dialogs::HideChuPai(c);
  if (index <= 2) {
    if (!c.g_bCanPlay) return;
    c.g_nTimeouts = 0;
  }
  switch (index) {
    case 0:
      PlaySelected(c);
      break;
    case 1:
      HintPress(c);
      break;
    case 2:
      Pass(c);
      break;
    case 3:
      if (c.g_bInGame) Arrange(c);
      break;
    case 4:
      // Usable as soon as the game has a previous trick, not only after a
      // first view has run.
      if (c.g_bInGame && c.play.g_bPrevTrickReady && !c.MainForm.Timerformer.Enabled() && AnyPreviousTrick(c))
        ShowPreviousTrick(c);
      break;
    case 5:
      LowerAll(c);
      break;
  }
}

void Timerformer_Timer(Client& c) {
  c.MainForm.Timerformer.SetEnabled(false);
  for (int p = 0; p < 4; ++p) {
    HidePicList(c, p, c.play.TablePicOld[p]);
    const auto& list = c.play.TablePic[p];
    for (int i = 0; i < PicListCount(list); ++i) {
      if (ui::Image* img = CardPic(c, p, list[i])) {
        img->SetVisible(true);
        img->ZOrder(0);
      }
    }
  }
  c.play.g_bPrevTrickReady = true;
}

// Message 3 (ace-call answer): byte 6 own seat, 11 = 1 show or 2 decline;
// showing with an ace as the last dealt card also carries 12 = 14 and 13 its
// suit bit.
void jiaoPai_Click(Client& c, int index) {
  MainForm& f = c.MainForm;
  const rules::AceCallAnswer ans =
      rules::MakeAceCallAnswer(index, static_cast<rules::CardCode>(c.play.g_LastDealt));
  protocol::Msg m{};
  m[3] = 3;
  m[6] = c.custom[0].seat;
  m[11] = ans.answer;
  m[12] = ans.rank;
  m[13] = ans.suitBit;
  session::SendMsg(c, m);
  for (auto* b : f.jiaoPai) {
    b->SetVisible(false);
    b->SetEnabled(false);
  }
  c.g_bCallClock = false;
  HideClock(c);
}

void jiaoPai_MouseMove(Client& c, int index) {
  if (index < 0 || index > 1 || c.play.g_jiaoPaiHover[index]) return;
  c.play.g_jiaoPaiHover[index] = true;
  LoadPic(c, c.MainForm.jiaoPai[index], index == 0 ? 513 : 510);
}

void Operation_MouseMove(Client& c, int index) {
  if (index < 0 || index > 5 || c.play.g_OperationHover[index]) return;
  c.play.g_OperationHover[index] = true;
  LoadPic(c, c.MainForm.Operation[index], OperationId(OperationHover(index)));
}

void AnNiu_MouseMove(Client& c, int index) {
  if (index < 0 || index > 8 || c.tableUi.g_AnNiuHover[index]) return;
  c.tableUi.g_AnNiuHover[index] = true;
  LoadPic(c, c.MainForm.AnNiu[index], AnNiuId(c, AnNiuHover(c, index)));
}

void imgword_MouseMove(Client& c, int which) {
  MainForm& f = c.MainForm;
  if (which == 1 && !c.tableUi.imgword1Hover) {
    c.tableUi.imgword1Hover = true;
    LoadPic(c, f.imgword1, media::kImgword1HoverPicture);
  } else if (which == 2 && !c.tableUi.imgword2Hover) {
    c.tableUi.imgword2Hover = true;
    LoadPic(c, f.imgword2, media::kImgword2HoverPicture);
  }
}

void imgDilan_MouseMove(Client& c) {
  MainForm& f = c.MainForm;
  for (int i = 0; i < 9; ++i) {
    if (!c.tableUi.g_AnNiuHover[i]) continue;
    c.tableUi.g_AnNiuHover[i] = false;
    // The start button's normal picture follows its look at this moment, which
    // may have changed (first settlement) since the pointer went over it.
    LoadPic(c, f.AnNiu[i], AnNiuId(c, AnNiuNormal(c, i)));
  }
  ResetPlayButtonHover(c);
  if (c.Information.form.Visible()) c.Information.form.Hide();
}

void imgLocation_MouseMove(Client& c) {
  MainForm& f = c.MainForm;
  if (c.props.bankHover) {
    c.props.bankHover = false;
    LoadPic(c, f.Bank, media::kBankPicture);
  }
  if (c.tableUi.imgword1Hover) {
    c.tableUi.imgword1Hover = false;
    LoadPic(c, f.imgword1, media::kImgword1Picture);
  }
  if (c.tableUi.imgword2Hover) {
    c.tableUi.imgword2Hover = false;
    LoadPic(c, f.imgword2, media::kImgword2Picture);
  }
}

void ResetPlayButtonHover(Client& c) {
  MainForm& f = c.MainForm;
  for (int j = 0; j < 6; ++j) {
    if (!c.play.g_OperationHover[j]) continue;
    c.play.g_OperationHover[j] = false;
    LoadPic(c, f.Operation[j], OperationId(OperationNormal(j)));
  }
  auto& hover = c.play.g_jiaoPaiHover;
  if (hover[0]) {
    hover = {false, false};
    LoadPic(c, f.jiaoPai[0], 514);
  }
  if (hover[1]) {
    hover = {false, false};
    LoadPic(c, f.jiaoPai[1], 511);
  }
}

// ---- Mouse on the cards and the table --------------------------------------------

void cardImage0_MouseDown(Client& c, int index, int button) {
  if (button == ui::button::kRight) {
    if (c.play.g_bMyTurn && c.g_bCanPlay && c.g_bSeated) {
      c.g_nTimeouts = 0;
      PlaySelected(c);
    }
    return;
  }
  if (button != ui::button::kLeft || !IsHandPic(c, index)) return;
  ui::Image* img = CardPic(c, 0, index);
  const bool raised = img->Top() < c.g_CardTop;
  if (c.g_bSound)
    media::PlayEffect(c, raised ? "\\..\\common\\pk\\sys030.wav" : "\\..\\common\\pk\\sys020.wav");
  img->SetTop(raised ? c.g_CardTop : c.g_CardTop - img->Height() / 5);
}

void Pic1_MouseDown(Client& c, int button) {
  c.huifu.form.Hide();
  c.Talk.form.Hide();
  c.rule.form.Hide();
  if (button == ui::button::kRight && c.play.g_bMyTurn && c.g_bCanPlay) {
    if (!c.g_bSeated) return;
    c.g_nTimeouts = 0;
    PlaySelected(c);
  }
  c.Score.form.Hide();
  c.Hero.form.Hide();
}

void Pic2_MouseDown(Client& c, int button) {
  if (button == ui::button::kRight && c.play.g_bMyTurn && c.g_bCanPlay) PlaySelected(c);
}

// ---- Start button ----------------------------------------------------------------

// Message 16 (ready): byte 6 own seat, byte 15 = 1.
void AnNiu_Click(Client& c, int index) {
  if (index != 2) return;
  MainForm& f = c.MainForm;
  // 1. After choosing to leave when another player left, start leaves.
  if (c.g_bQuit) {
    c.g_bTableCleared = false;
    LeaveTable(c);
    session::ResetTable(c);
    protocol::ClearTable(c);
    if (!session::HallExists(c)) platform::EndProgram(0);
    f.form.SetWindowState(ui::WindowState::Minimized);
    session::RestoreHall(c);
    return;
  }
  // 2. Pressed already (or not possible yet).
  if (c.g_AnNiuState[2] != 0) return;
  // 3.
  c.tableUi.g_bFirstStart = false;
  // Entry 6, the second look; 7 while the pointer is still over the button.
  ShowStartButtonLook(c);
  for (auto* a : f.ImagA) {
    a->SetVisible(false);
    a->SetEnabled(false);
  }
  if (!f.OK[0]->GetPicture()) LoadPic(c, f.OK[0], MarkerId(0));
  f.OK[0]->SetVisible(true);
  f.OK[0]->ZOrder(0);
  // 4.
  c.g_bReady = true;
  c.Ready_Flag = false;
  HideClock(c);
  c.g_AnNiuState[2] = 1;
  // 5.
  if (!c.g_bTableCleared) {
    protocol::ClearTable(c);
    session::ResetSession(c);
    c.g_bTableCleared = true;
  }
  f.OK[0]->SetVisible(true);
  f.OK[0]->ZOrder(0);
  // 6. During a game the press only marks the player ready.
  if (!c.g_bInGame) {
    protocol::Msg m{};
    m[3] = 16;
    m[6] = c.custom[0].seat;
    m[15] = 1;
    session::SendMsg(c, m);
  }
  // 7. A random seat change was announced: its animation runs until the new
  // seating arrives.
  if (c.g_bShuffling && c.g_bShuffle) {
    protocol::StartShuffleDisplay(c);
    c.g_bShuffling = false;
    c.g_bShuffleAnim = true;
  }
  // 8.
  if (c.Score.form.Visible()) c.Score.form.Hide();
  if (c.Hero.form.Visible()) c.Hero.form.Hide();
}

// ---- Wiring ----------------------------------------------------------------------

void WirePlay(Client& c) {
  MainForm& f = c.MainForm;
  for (int i = 0; i < 14; ++i)
    f.cardImage[0][i]->on_mouse_down = [&c, i](int button, int, int, int) {
      cardImage0_MouseDown(c, i, button);
    };
  for (int j = 0; j < 6; ++j) {
    f.Operation[j]->on_click = [&c, j] { Operation_Click(c, j); };
    f.Operation[j]->on_mouse_move = [&c, j](int, int, int, int) { Operation_MouseMove(c, j); };
  }
  for (int j = 0; j < 2; ++j) {
    f.jiaoPai[j]->on_click = [&c, j] { jiaoPai_Click(c, j); };
    f.jiaoPai[j]->on_mouse_move = [&c, j](int, int, int, int) { jiaoPai_MouseMove(c, j); };
  }
  f.AnNiu[2]->on_click = [&c] { AnNiu_Click(c, 2); };
  for (int i = 0; i < 9; ++i)
    f.AnNiu[i]->on_mouse_move = [&c, i](int, int, int, int) { AnNiu_MouseMove(c, i); };
  f.imgword1->on_mouse_move = [&c](int, int, int, int) { imgword_MouseMove(c, 1); };
  f.imgword2->on_mouse_move = [&c](int, int, int, int) { imgword_MouseMove(c, 2); };
  f.Pic1->on_mouse_down = [&c](int button, int, int, int) { Pic1_MouseDown(c, button); };
  f.Pic1->on_mouse_move = [&c](int, int, int, int) { ResetPlayButtonHover(c); };
  // Cards and card backs cover most of the table, the hand right under the
  // play buttons: a move over them is a move over the table, which restores
  // the play and call buttons (and does whatever else the canvas does on a
  // move at that moment).
  auto overTable = [&c](ui::Image* img) {
    return [&c, img](int buttons, int shift, int x, int y) {
      ui::Canvas* canvas = c.MainForm.Pic1;
      if (!canvas->on_mouse_move) return;
      const ui::Rect at = img->FormBounds(), table = canvas->FormBounds();
      canvas->on_mouse_move(buttons, shift, x + at.x - table.x, y + at.y - table.y);
    };
  };
  for (auto& pictures : f.cardImage)
    for (ui::Image* img : pictures)
      if (img) img->on_mouse_move = overTable(img);
  for (ui::Image* img : f.shanImage)
    if (img) img->on_mouse_move = overTable(img);
  f.imgDilan->on_mouse_move = [&c](int, int, int, int) { imgDilan_MouseMove(c); };
  f.imgLocation->on_mouse_move = [&c](int, int, int, int) { imgLocation_MouseMove(c); };
  f.Pic2->on_mouse_down = [&c](int button, int, int, int) { Pic2_MouseDown(c, button); };
  f.Timerformer.OnTimer([&c] { Timerformer_Timer(c); });
  dialogs::WireSelect(c);
}

}  // namespace table
