// Drawing cards on the table: card pictures by face, the hand's raised
// cards, the lists of pictures each position shows on the table and the
// frames over played wild cards. Shared by the deal and play handlers and
// the local player's operations.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rules/play.h"
#include "state/client.h"

namespace table {

// Count slot of a TablePic / TablePicOld list (entries 0-26) and of a
// WildFrame list (entries 0-4).
inline constexpr int kPicListCount = 27;
inline constexpr int kFrameListCount = 5;
// Pictures a position other than the local one may use in one game.
inline constexpr int kMaxPlayedPictures = 11;

// The card image widget `pic` of position p, or nullptr out of range.
platform::ui::Image* CardPic(state::Client& c, int p, int pic);

// ShowCard(position, pic, face): a face that is not valid minimises the table
// window and restores the lobby, drawing nothing (false). Positions and
// pictures out of range draw nothing either.
bool ShowCard(state::Client& c, int p, int pic, int face);

// Hand picture `pic` drawn as card k of a local play of `count` cards:
// stretched to a table card's size at the hand's top, spread from the hand's
// left as the local play is laid out, shown in front. nullptr (nothing drawn)
// for a picture out of range.
platform::ui::Image* ShowLocalPlayCard(state::Client& c, int pic, int k, int count, rules::CardCode code);

// The fan of card backs of position p (1-3) for n cards (1-14); false when
// there is no such fan picture.
bool ShowFan(state::Client& c, int p, int n);

// The local hand's codes, entries 0 .. cardNum-1.
std::vector<rules::CardCode> HandCodes(const state::Client& c);
// The hand entries whose picture stands above g_CardTop (raised).
rules::HandMask RaisedCards(state::Client& c);
// True when picture `pic` of cardImage0 shows a card of the hand (IsHandPic).
bool IsHandPic(const state::Client& c, int pic);
// Raises hand entry j by `by` pixels above g_CardTop; lowers every card.
void RaiseCard(state::Client& c, int j, int by);
void LowerAll(state::Client& c);

// Hides the pictures listed in a TablePic-style list of position p.
void HidePicList(state::Client& c, int p, const std::array<int16_t, 28>& list);
// Number of pictures listed (the count slot, kept within 0..27).
int PicListCount(const std::array<int16_t, 28>& list);
// Moves TablePic(p) into TablePicOld(p) (TablePic(p) is left empty).
void KeepAsPrevious(state::Client& c, int p);

// Hides the wild frames of position p and frees them.
void HideFrames(state::Client& c, int p);
// Hides every wild frame of every position and frees them.
void HideAllFrames(state::Client& c);
// Lays a free frame over a played card of position p; false when all four
// frames are in use (the card then shows without one).
bool AddFrame(state::Client& c, int p, const platform::ui::Image* card);

// Hand layout after the hand changed: card j at
// handLeft - (0.11 * cardNum + 0.39) * 90 * scale + 0.22 * j * width.
void LayOutHand(state::Client& c);
// Lays out the whole hand after an arrangement (SortHand's steps 4-5 for
// position 0): redrawn, at (400 + 0.22 * W * j) * scale, lowered, each in
// front of the one before.
void DrawSortedHand(state::Client& c);

}  // namespace table
