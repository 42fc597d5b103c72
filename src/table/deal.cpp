// The card layer's messages: the deal (type 1), the ace call opening and its
// answers (types 2 and 3) and the play broadcast (type 6).
#include <algorithm>
#include <string>

#include "media/table_animations.h"
#include "media/table_sounds.h"
#include "rules/card.h"
#include "rules/legality.h"
#include "table/card_view.h"
#include "table/pictures.h"
#include "table/play.h"
#include "table/seats.h"
#include "wire/message.h"

namespace table {

using state::Client;
using state::ScaleX;
using state::ScaleY;
namespace ui = platform::ui;

namespace {

constexpr ui::Color kGreen = ui::Rgb(0, 255, 0);

int Scaled(double v, float scale) {
  return static_cast<int>(v * scale);
}

// Clock picture and digits for display position q (the local position also
// serves the ace call).
void PlaceClock(Client& c, int q) {
  MainForm& f = c.MainForm;
  ui::Image* t = f.Time_Img;
  switch (q) {
    case 0:
      t->Move(Scaled(800, c.g_ScaleX), Scaled(550, c.g_ScaleY));
      break;
    case 1:
      t->Move(static_cast<int>(0.2 * t->Width()), Scaled(210, c.g_ScaleY));
      break;
    case 2:
      t->Move(Scaled(470, c.g_ScaleX), Scaled(100, c.g_ScaleY));
      break;
    case 3:
      t->Move(static_cast<int>(1024 * c.g_ScaleX - 1.2 * t->Width()), Scaled(210, c.g_ScaleY));
      break;
    default:
      return;
  }
  f.Number->Move(t->Left() + Scaled(48, c.g_ScaleX), t->Top() + Scaled(5, c.g_ScaleY));
  t->ZOrder(0);
  f.Number->ZOrder(0);
}

void ShowClockValue(Client& c) {
  MainForm& f = c.MainForm;
  f.Number->SetCaption(std::to_string(c.g_nClock));
  f.Number->SetForeColor(kGreen);
  f.Number->SetVisible(true);
  f.Time_Img->SetVisible(true);
}

// The position's cards of its earlier play leave the table when it has
// between 1 and 10 of them listed.
void HideEarlierPlay(Client& c, int p) {
  const int n = PicListCount(c.play.TablePic[p]);
  if (n >= 1 && n <= 10) HidePicList(c, p, c.play.TablePic[p]);
}

// lblBeishu's font by the number of digits of the multiple.
void ShowMultiple(Client& c, uint32_t m) {
  MainForm& f = c.MainForm;
  const std::string text = std::to_string(m);
  switch (text.size()) {
    case 1:
    case 2:
    case 3:
      f.lblBeishu->SetFontSize(18);
      break;
    case 4:
      f.lblBeishu->SetFontSize(12);
      break;
    case 5:
      f.lblBeishu->SetFontSize(9);
      break;
    case 6:
      f.lblBeishu->SetFontSize(7);
      break;
    default:
      break;
  }
  f.lblBeishu->SetCaption(text);
  // The label has no place in the layout pass: it shows the multiple under
  // the top bar on the right, clear of the clock spots and the fans.
  if (f.lblBeishu->Width() == 0) {
    f.lblBeishu->Move(ScaleX(c, 880), ScaleY(c, 104), ScaleX(c, 130), ScaleY(c, 34));
    f.lblBeishu->SetForeColor(ui::Rgb(255, 215, 0));
    f.lblBeishu->SetFontBold(true);
    f.lblBeishu->SetAlignment(ui::Alignment::Right);
  }
  f.lblBeishu->SetVisible(true);
  f.lblBeishu->ZOrder(0);
}

}  // namespace

// ---- Routing -------------------------------------------------------------------

void DealMsg(Client& c, const protocol::Msg& msg) {
  OnDeal(c, msg);
}
void CallTurnMsg(Client& c, const protocol::Msg& msg) {
  OnCallOpen(c, msg);
}
void CallAnswerMsg(Client& c, const protocol::Msg& msg) {
  OnCallResult(c, msg);
}
void PlayMsg(Client& c, const protocol::Msg& msg) {
  OnPlay(c, msg);
}

// ---- Deal ------------------------------------------------------------------------

// Message 1: byte 6 the seat dealt to (checked by the dispatcher); bytes
// 16-19 the card code, least significant byte first (byte 19 below 128).
void OnDeal(Client& c, const protocol::Msg& msg) {
  MainForm& f = c.MainForm;
  auto& hand = c.custom[0];
  // A code with byte 19 from 128 up is no card; a fifteenth card has no
  // entry in the hand record, nor a picture.
  if (msg[19] >= 128) return;
  if (hand.cardNum < 0 || hand.cardNum >= 14 || c.play.g_nPicNext < 0 || c.play.g_nPicNext >= 14) return;
  if (c.g_bSound) media::PlayEffect(c, "\\..\\common\\voices\\sys010.wav");

  const uint32_t code = protocol::ReadU32LE(msg, 16);
  const int slot = hand.cardNum;
  hand.card[slot].code = code;
  for (auto& rec : c.custom)
    if (rec.cardNum >= 0 && rec.cardNum < 14)
      rec.card[rec.cardNum].pic = static_cast<int16_t>(c.play.g_nPicNext);
  const int pic = c.play.g_nPicNext++;
  c.play.g_LastDealt = code;

  ui::Image* img = f.cardImage[0][pic];
  img->SetStretch(false);
  ShowCard(c, 0, pic, rules::FaceOf(static_cast<rules::CardCode>(code)));
  const int w = f.cardImage[0][0]->Width();
  img->Move(static_cast<int>((400 + 0.22 * w * slot) * c.g_ScaleX), c.g_CardTop);
  img->SetVisible(true);
  img->ZOrder(0);

  for (auto& rec : c.custom)
    if (rec.cardNum < 14) ++rec.cardNum;
  if (hand.cardNum == rules::kFullHand) {
    std::vector<rules::CardCode> codes = HandCodes(c);
    rules::SortHand(codes);
    for (int j = 0; j < hand.cardNum; ++j) hand.card[j].code = static_cast<uint32_t>(codes[j]);
    DrawSortedHand(c);
    // The arrange, previous-trick and reset buttons serve the whole game
    // once the hand is complete (nothing else ever shows them).
    for (int j = 3; j <= 5; ++j) {
      f.Operation[j]->SetVisible(true);
      f.Operation[j]->SetEnabled(true);
      f.Operation[j]->ZOrder(0);
    }
  }

  for (ui::Widget* w2 : {static_cast<ui::Widget*>(f.imgLocation), static_cast<ui::Widget*>(f.imgword1),
                         static_cast<ui::Widget*>(f.imgword2), static_cast<ui::Widget*>(f.Location),
                         static_cast<ui::Widget*>(f.Bank)})
    w2->ZOrder(0);
  // The strip reaches over the lower right corner of the rightmost cards of a
  // full hand; the hand goes back in front, left to right as laid out, so it
  // is drawn and clicked above the strip.
  for (int j = 0; j < hand.cardNum && j < 14; ++j) {
    ui::Image* card = CardPic(c, 0, hand.card[j].pic);
    if (card && card->Visible()) card->ZOrder(0);
  }
  for (int q = 1; q <= 3; ++q) {
    ui::Image* fan = f.shanImage[q - 1];
    ShowFan(c, q, c.custom[q].cardNum);
    fan->SetStretch(false);
    fan->SetVisible(true);
    fan->ZOrder(0);
  }
  for (auto* a : f.ImagA) a->ZOrder(0);
}

// ---- Ace call --------------------------------------------------------------------

// Message 2: byte 6 the seat that may call; only that player reacts.
void OnCallOpen(Client& c, const protocol::Msg& msg) {
  if (Position(c, msg[6] & 0x0F) != 0) return;
  MainForm& f = c.MainForm;
  for (auto* b : f.jiaoPai) {
    b->SetVisible(true);
    b->SetEnabled(true);
    b->ZOrder(0);
  }
  PlaceClock(c, 0);
  c.g_nClock = c.g_bBossKey ? 1 : 5;
  ShowClockValue(c);
  c.g_bCallClock = true;
  // The first step comes a whole second after the buttons appear.
  c.session.callClockLast = c.loop.TimeOfDay();
  f.TimerBong.SetEnabled(true);
  c.tickCount[6] = 0;
}

// Message 3: byte 6 the seat that answered; (byte 12 AND 15) = 14 when an
// ace was shown, byte 13 its suit bit (2 clubs, 8 spades).
void OnCallResult(Client& c, const protocol::Msg& msg) {
  const int p = Position(c, msg[6] & 0x0F);
  if (p >= 0 && (msg[12] & 15) == 14 && c.play.g_nAceShown >= 0 && c.play.g_nAceShown <= 1) {
    // Two markers per position; a third answer in one game has none.
    const int id = msg[13] == 2 ? 70 : msg[13] == 8 ? 71 : -1;
    ui::Image* marker = c.MainForm.ImagA[2 * p + c.play.g_nAceShown];
    if (id > 0) LoadPic(c, marker, id);
    marker->SetVisible(true);
    marker->ZOrder(0);
  }
  if (c.play.g_nAceShown < 1000) ++c.play.g_nAceShown;
}

// ---- Play broadcast --------------------------------------------------------------

namespace {

// While the player was away the server played his turns; back at the table
// his hand still holds those cards, since the broadcast of a local play is
// not drawn (the client drew it when it sent it). A broadcast for the local
// seat whose cards (by identifier byte) are all still in the hand takes them
// out and shows them as the local play. Plays the client sent itself have
// left the hand already and change nothing.
void MendLocalHand(Client& c, const protocol::Msg& msg) {
  auto& hand = c.custom[0];
  const int count = msg[17];
  const int held = std::clamp<int>(hand.cardNum, 0, 14);
  if (count < 1 || count > held || 20 + 4 * count > protocol::kMsgLen) return;
  std::array<int, 14> entry{};
  uint32_t taken = 0;
  for (int k = 0; k < count; ++k) {
    const int id = msg[20 + 4 * k + 3];
    int found = -1;
    for (int j = 0; j < held && found < 0; ++j)
      if (!(taken & (1u << j)) && rules::IdByteOf(static_cast<rules::CardCode>(hand.card[j].code)) == id)
        found = j;
    if (found < 0) return;
    taken |= 1u << found;
    entry[k] = found;
  }
  HidePicList(c, 0, c.play.TablePicOld[0]);
  HidePicList(c, 0, c.play.TablePic[0]);
  KeepAsPrevious(c, 0);
  HideFrames(c, 0);
  std::array<int32_t, rules::TableCombo::kMaxCards> entries{};
  const int listed = std::min(count, rules::TableCombo::kMaxCards);
  for (int k = 0; k < listed; ++k) {
    const int at = 20 + 4 * k;
    entries[k] = rules::TableEntry(msg[at], static_cast<int8_t>(msg[at + 1]), msg[at + 2] & 15);
  }
  c.play.table.Set(msg[18], std::span<const int32_t>(entries.data(), listed));
  c.play.table.count = static_cast<int16_t>(count);
  // Drawn where and as the local player's own play is drawn.
  auto& list = c.play.TablePic[0];
  for (int k = 0; k < count; ++k) {
    const int pic = hand.card[entry[k]].pic;
    ui::Image* img =
        ShowLocalPlayCard(c, pic, k, count, static_cast<rules::CardCode>(hand.card[entry[k]].code));
    if (!img) continue;
    if (k < kPicListCount) list[k] = static_cast<int16_t>(pic);
    if ((msg[20 + 4 * k + 2] & 15) == 1) AddFrame(c, 0, img);
  }
  list[kPicListCount] = static_cast<int16_t>(std::min(count, kPicListCount));
  int kept = 0;
  for (int j = 0; j < held; ++j)
    if (!(taken & (1u << j))) hand.card[kept++] = hand.card[j];
  for (int j = kept; j < 14; ++j) hand.card[j] = state::CardEntry{};
  hand.cardNum = static_cast<int16_t>(kept);
  LayOutHand(c);
}

}  // namespace

// Message 6: byte 6 the seat that acted, 11 the seat to act next, 15 the
// trick status, 17 the number of cards (0 a pass), 18 the combination type,
// 20+4k.. the cards, 68-71 the multiple (big-endian), 255 the turn seconds.
void OnPlay(Client& c, const protocol::Msg& msg) {
  MainForm& f = c.MainForm;
  c.play.g_bMyTurn = false;
  const int p = Position(c, msg[6] & 0x0F);
  if (p < 0) return;
  const int status = msg[15];
  const int count = msg[17];
  const int type = msg[18];
  const int nextMask = msg[11] & 0x0F;
  const bool trickOver = rules::EndsTrick(status);

  // 2. The finished trick stays half a second, then the table is cleared.
  if (trickOver) {
    c.loop.BlockFor(500);
    for (int q = 0; q < 4; ++q) HidePicList(c, q, c.play.TablePic[q]);
    HideAllFrames(c);
  }
  // 3. Special plays of the others get their bubble.
  if (p != 0 && type >= 10 && type <= 12) {
    ui::Image* s = f.Speak[p];
    LoadPic(c, s, p == 3 ? 479 : 478);
    s->SetVisible(true);
    s->ZOrder(0);
    c.loop.PumpFor(300);
  }
  // 4. A pass takes the passing position's earlier play off the table.
  if (count == 0) {
    HideEarlierPlay(c, p);
    HideFrames(c, p);
  }
  // 5. The local player's turn.
  c.g_bLeading = false;
  const int q = Position(c, nextMask);
  if (q == 0) {
    HidePicList(c, 0, c.play.TablePicOld[0]);
    HidePicList(c, 0, c.play.TablePic[0]);
    KeepAsPrevious(c, 0);
    HideFrames(c, 0);
    if (trickOver) c.play.table.ResetTrick();
    if (status <= 9) {
      for (int j = 0; j < 3; ++j) {
        f.Operation[j]->SetEnabled(true);
        f.Operation[j]->SetVisible(true);
        f.Operation[j]->ZOrder(0);
      }
      if (status == 1 || status == 9) {
        c.g_bLeading = true;
        f.Operation[2]->SetEnabled(false);
        f.Operation[2]->SetVisible(false);
      }
      c.play.hints.Reset();
    }
  }
  // 6. The clock moves to whoever acts next.
  if (nextMask != 0) {
    PlaceClock(c, q);
    if (q == 0) {
      c.g_bTurnActive = true;
      c.play.g_bMyTurn = true;
      c.g_bCanPlay = true;
    } else {
      c.g_bTurnActive = false;
    }
  }
  // 7. The next player's earlier play leaves the table, with its frames
  // (a frame left behind would lie over nothing).
  if (q >= 0 && PicListCount(c.play.TablePic[q]) >= 1 && PicListCount(c.play.TablePic[q]) <= 10) {
    HideEarlierPlay(c, q);
    HideFrames(c, q);
  }
  // 8.
  if (count > 0) {
    ShowPlay(c, msg);
    media::ShowPlayAnimation(c, p, type);
  } else if (c.play.g_bFirstPass) {
    c.play.g_bFirstPass = false;
  } else if (p != 0) {
    static constexpr int kPassBubble[4] = {0, 232, 235, 238};
    ui::Image* s = f.Speak[p];
    LoadPic(c, s, kPassBubble[p]);
    s->SetVisible(true);
    s->ZOrder(0);
  }
  // 9. Bubble and turn clock.
  const int speak = c.play.g_nSpeakPos;
  if (speak > 0 && speak < 4 && speak != p) f.Speak[speak]->SetVisible(false);
  c.play.g_nSpeakPos = p;
  c.Clock_Flag = true;
  c.tickCount[6] = 0;
  c.g_nClock = c.g_bBossKey ? 1 : (msg[255] < 2 ? 20 : msg[255]);
  ShowClockValue(c);
  // 10. The next player leads.
  if (trickOver) c.play.table.ResetTrick();
}

void ShowPlay(Client& c, const protocol::Msg& msg) {
  MainForm& f = c.MainForm;
  const int p = Position(c, msg[6] & 0x0F);
  if (p < 0) return;
  const int count = msg[17];
  const int type = msg[18];
  // 1.
  if (rules::EndsTrick(msg[15])) c.play.table.ResetTrick();
  // 2. The special play's voice of the acting player, or the play sound.
  media::PlayVoice(c, p, type);
  // 3. The multiple.
  const uint32_t m = protocol::ReadU32BE(msg, 68);
  if (static_cast<int64_t>(m) != c.play.g_nMultiple) {
    c.play.g_nMultiple = static_cast<int>(std::min<uint32_t>(m, INT32_MAX));
    ShowMultiple(c, m);
  }
  // 4. The local play was drawn when it was sent (unless the server made it).
  if (p == 0) {
    MendLocalHand(c, msg);
    return;
  }
  // 5.
  HidePicList(c, p, c.play.TablePicOld[p]);
  HidePicList(c, p, c.play.TablePic[p]);
  KeepAsPrevious(c, p);
  HideFrames(c, p);
  // 6. The table combination; the bubble of an earlier speaker goes.
  std::array<int32_t, rules::TableCombo::kMaxCards> entries{};
  const int listed = std::min(count, rules::TableCombo::kMaxCards);
  for (int k = 0; k < listed; ++k) {
    const int at = 20 + 4 * k;
    if (at + 3 >= protocol::kMsgLen) break;
    entries[k] = rules::TableEntry(msg[at], static_cast<int8_t>(msg[at + 1]), msg[at + 2] & 15);
  }
  c.play.table.Set(type, std::span<const int32_t>(entries.data(), listed));
  c.play.table.count = static_cast<int16_t>(count);
  const int speak = c.play.g_nSpeakPos;
  if (speak != p && speak > 0 && speak < 4) f.Speak[speak]->SetVisible(false);
  c.play.g_nSpeakPos = p;
  // 7. The cards at the position's anchor; at most eleven pictures per game.
  const int w = f.cardImage[p][0]->Width();
  auto& list = c.play.TablePic[p];
  for (int k = 0; k < count; ++k) {
    const int i = c.play.g_PlayBase[p] + k;
    if (i >= kMaxPlayedPictures) return;
    const int at = 20 + 4 * k;
    const int rank = static_cast<int8_t>(msg[at + 1]);
    const int suitBit = msg[at] & 15;
    const bool wild = (msg[at + 2] & 15) == 1;
    ui::Image* img = f.cardImage[p][i];
    ShowCard(c, p, i, rank + 16 * rules::SeatIndex(suitBit));
    img->SetStretch(true);
    const double left =
        c.custom[p].handLeft + (0.11 * count + 0.39) * 90 * c.g_ScaleX + 0.22 * k * w * c.g_ScaleX;
    img->Move(static_cast<int>(left), c.custom[p].handTop, ScaleX(c, 86), ScaleY(c, 118));
    img->SetVisible(true);
    img->ZOrder(0);
    if (k < kPicListCount) {
      list[k] = static_cast<int16_t>(i);
      list[kPicListCount] = static_cast<int16_t>(k + 1);
    }
    if (wild) AddFrame(c, p, img);
  }
  // 8.
  list[kPicListCount] = static_cast<int16_t>(std::min(count, kPicListCount));
  c.custom[p].cardNum = static_cast<int16_t>(std::max(0, c.custom[p].cardNum - count));
  c.play.g_PlayBase[p] += count;
  const int left = c.custom[p].cardNum;
  ui::Image* fan = f.shanImage[p - 1];
  if (left == 0) {
    fan->SetVisible(false);
  } else if (left <= 5) {
    ShowFan(c, p, left);
    fan->SetStretch(false);
    fan->SetVisible(true);
  }
}

}  // namespace table
