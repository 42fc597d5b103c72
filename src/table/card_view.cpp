/*
 * Places and redraws the table's card pictures: the local hand (position 0, cardImage[0]), other
 * positions' played cards, the card-back fans and the four shared wild-card frames. Hand state is
 * custom[0] (cardNum plus entries whose pic names a picture); table state is play.TablePic,
 * TablePicOld and WildFrame, arrays whose last slot holds their count, which every reader clamps
 * before looping. A hand card counts as raised only by its picture standing above g_CardTop. Faces
 * load through LoadPic from an image table chosen by the horizontal scale.
 */
#include "table/card_view.h"

#include <algorithm>

#include "media/image_resource.h"
#include "session/hall.h"
#include "table/keyboard.h"
#include "table/pictures.h"

namespace table {

using state::Client;
namespace ui = platform::ui;

namespace {

// Both tables are built once, on first call; a scale of 1 or more draws from the full set,
// anything smaller from the reduced one.
const media::ImageTables& Tables(const Client& c) {
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  static const media::ImageTables reduced = media::BuildImageTables(0.78125f);
  return c.g_ScaleX >= 1.0f ? full : reduced;
}

bool FrameInUse(const Client& c, int frame) {
  for (const auto& list : c.play.WildFrame) {
    // Clamping the count slot keeps a bad count from reading past the five entries.
    const int n = std::clamp<int>(list[kFrameListCount], 0, kFrameListCount);
    for (int i = 0; i < n; ++i)
      if (list[i] == frame) return true;
  }
  return false;
}

}  // namespace

ui::Image* CardPic(Client& c, int p, int pic) {
  // Positions run 0-3 and pictures 0-13, matching cardImage's bounds.
  if (p < 0 || p > 3 || pic < 0 || pic > 13) return nullptr;
  return c.MainForm.cardImage[p][pic];
}

ui::Image* ShowLocalPlayCard(Client& c, int pic, int k, int count, rules::CardCode code) {
  ui::Image* img = CardPic(c, 0, pic);
  if (!img) return nullptr;
  const state::CustomRecord& hand = c.custom[0];
  const ui::Image* tableCard = c.MainForm.cardImage[1][0];
  img->SetVisible(false);
  img->SetStretch(true);
  img->SetWidth(tableCard->Width());
  img->SetHeight(tableCard->Height());
  img->SetTop(hand.handTop);
  // Example: count 3, k 1, scale 1, width 86: handLeft - (0.33 + 0.39) * 90 + 0.22 * 86 = handLeft
  // - 64.8 + 18.92, truncated to handLeft - 45.
  img->SetLeft(
      static_cast<int>(hand.handLeft - (0.11 * count + 0.39) * 90 * c.g_ScaleX + 0.22 * k * img->Width()));
  ShowCard(c, 0, pic, rules::FaceOf(code));
  img->SetVisible(true);
  img->ZOrder(0);
  return img;
}

bool ShowCard(Client& c, int p, int pic, int face) {
  if (p < 0 || p > 3) return false;
  // Checked before Tables(c).cardImage is indexed, so a bad face never reaches the table lookup.
  if (!rules::IsValidFace(face)) {
    c.MainForm.form.SetWindowState(ui::WindowState::Minimized);
    session::RestoreHall(c);
    return false;
  }
  ui::Image* img = CardPic(c, p, pic);
  if (!img) return false;
  return LoadPic(c, img, Tables(c).cardImage[face]);
}

bool ShowFan(Client& c, int p, int n) {
  if (p < 1 || p > 3 || n < 1 || n > 14) return false;
  // shanImage and the fan table are zero-based, so position 1 with 5 cards uses index [0][4].
  return LoadPic(c, c.MainForm.shanImage[p - 1], Tables(c).fan[p - 1][n - 1]);
}

std::vector<rules::CardCode> HandCodes(const Client& c) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  std::vector<rules::CardCode> out;
  for (int j = 0; j < n; ++j) out.push_back(static_cast<rules::CardCode>(c.custom[0].card[j].code));
  return out;
}

rules::HandMask RaisedCards(Client& c) {
  rules::HandMask mask = 0;
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  for (int j = 0; j < n; ++j) {
    ui::Image* img = CardPic(c, 0, c.custom[0].card[j].pic);
    // The bit is the hand entry j, not the picture number, so the mask lines up with HandCodes.
    if (img && img->Top() < c.g_CardTop) mask |= rules::Bit(j);
  }
  return mask;
}

bool IsHandPic(const Client& c, int pic) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  for (int j = 0; j < n; ++j)
    if (c.custom[0].card[j].pic == pic) return true;
  return false;
}

void RaiseCard(Client& c, int j, int by) {
  // A negative cardNum makes the bound negative, so every j returns here.
  if (j < 0 || j >= std::min<int>(c.custom[0].cardNum, 14)) return;
  if (ui::Image* img = CardPic(c, 0, c.custom[0].card[j].pic)) img->SetTop(c.g_CardTop - by);
}

void LowerAll(Client& c) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  for (int j = 0; j < n; ++j) {
    ui::Image* img = CardPic(c, 0, c.custom[0].card[j].pic);
    if (img && img->Top() < c.g_CardTop) img->SetTop(c.g_CardTop);
  }
}

int PicListCount(const std::array<int16_t, 28>& list) {
  // The count lives in slot 27, after the 27 picture entries.
  return std::clamp<int>(list[kPicListCount], 0, kPicListCount);
}

void HidePicList(Client& c, int p, const std::array<int16_t, 28>& list) {
  const int n = PicListCount(list);
  for (int i = 0; i < n; ++i)
    if (ui::Image* img = CardPic(c, p, list[i])) img->SetVisible(false);
}

void KeepAsPrevious(Client& c, int p) {
  c.play.TablePicOld[p] = c.play.TablePic[p];
  // fill(0) also zeroes the count slot, so the list reads as empty.
  c.play.TablePic[p].fill(0);
  // A previous trick exists from now on: the previous-trick button works
  // (unless its view is running).
  if (PicListCount(c.play.TablePicOld[p]) > 0 && !c.MainForm.Timerformer.Enabled())
    c.play.g_bPrevTrickReady = true;
}

void HideFrames(Client& c, int p) {
  auto& list = c.play.WildFrame[p];
  const int n = std::clamp<int>(list[kFrameListCount], 0, kFrameListCount);
  for (int i = 0; i < n; ++i)
    if (list[i] >= 0 && list[i] < 4) c.MainForm.imgQmkuang[list[i]]->SetVisible(false);
  // Clearing the list, count slot included, is what frees the frames for AddFrame.
  list.fill(0);
}

void HideAllFrames(Client& c) {
  for (int p = 0; p < 4; ++p) HideFrames(c, p);
}

bool AddFrame(Client& c, int p, const ui::Image* card) {
  auto& list = c.play.WildFrame[p];
  const int n = std::clamp<int>(list[kFrameListCount], 0, kFrameListCount);
  // Five frames per position at most; a full list takes no more.
  if (n >= kFrameListCount) return false;
  // The lowest frame no position uses: counting the frames in use would hand
  // out a frame still lying over another position's card once a position
  // has given its frames back.
  int frame = 0;
  while (frame < 4 && FrameInUse(c, frame)) ++frame;
  if (frame >= 4) return false;
  ui::Image* img = c.MainForm.imgQmkuang[frame];
  img->SetStretch(true);
  // The frame takes the card's exact rectangle so it lies over it.
  img->Move(card->Left(), card->Top(), card->Width(), card->Height());
  img->SetVisible(true);
  img->ZOrder(0);
  list[n] = static_cast<int16_t>(frame);
  // The entry is written before the count grows, so FrameInUse sees the new frame on the next
  // call.
  list[kFrameListCount] = static_cast<int16_t>(n + 1);
  return true;
}

void LayOutHand(Client& c) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  for (int j = 0; j < n; ++j) {
    ui::Image* img = CardPic(c, 0, c.custom[0].card[j].pic);
    if (!img) continue;
    // n is the current hand size, so the whole hand recentres as it shrinks; same formula as
    // ShowLocalPlayCard with count = n.
    const double left = c.custom[0].handLeft - (0.11 * n + 0.39) * 90 * c.g_ScaleX + 0.22 * j * img->Width();
    img->SetLeft(static_cast<int>(left));
    img->SetVisible(true);
  }
  FollowHand(c);
}

void DrawSortedHand(Client& c) {
  const int n = std::clamp<int>(c.custom[0].cardNum, 0, 14);
  const int w = c.MainForm.cardImage[0][0]->Width();
  for (int j = 0; j < n; ++j) {
    const state::CardEntry e = c.custom[0].card[j];
    ui::Image* img = CardPic(c, 0, e.pic);
    if (!img) continue;
    ShowCard(c, 0, e.pic, rules::FaceOf(static_cast<rules::CardCode>(e.code)));
    // Example: w 86, j 2, scale 1: (400 + 37.84) * 1 gives x 437, at g_CardTop, so every card ends
    // up lowered.
    img->Move(static_cast<int>((400 + 0.22 * w * j) * c.g_ScaleX), c.g_CardTop);
    img->SetVisible(true);
    img->ZOrder(0);
  }
  FollowHand(c);
}

}  // namespace table
