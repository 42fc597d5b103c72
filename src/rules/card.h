// Card codes, ranks, suits, face codes and the hand orders.
//
// A card code is the 32-bit value the server gives each card (least
// significant byte first on the wire):
//   byte 0, bits 0-3  suit bit: 1 diamonds, 2 clubs, 4 hearts, 8 spades
//                     (a joker carries 1 or 0, so its suit index is 0)
//   byte 0, bits 4-7  0 in a held card; in a wild card's entry of a play
//                     message, the rank the wild card stands for
//   byte 1            rank, a signed byte (3..10, 11 J, 12 Q, 13 K, 14 A,
//                     15 two, 16 small joker, 17 big joker)
//   byte 2, bits 0-3  wild flag: 1 = wild, any other value = ordinary
//   byte 3            identifier, never interpreted, only sent back
// Derived values use truncating division and sign-keeping remainders, as the
// protocol defines them, so that any 32-bit value gives a defined result.
//
// Everything here is pure: functions of their arguments, no state.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rules {

using CardCode = int32_t;

// Room of a hand record (`custom`(p).`card`(0..13)); a dealt hand is 10 cards.
inline constexpr int kHandCapacity = 14;
inline constexpr int kFullHand = 10;

// Suit bits (code mod 16).
inline constexpr int kDiamonds = 1;
inline constexpr int kClubs = 2;
inline constexpr int kHearts = 4;
inline constexpr int kSpades = 8;

// Rank values above 10.
inline constexpr int kJack = 11;
inline constexpr int kQueen = 12;
inline constexpr int kKing = 13;
inline constexpr int kAce = 14;
inline constexpr int kTwo = 15;
inline constexpr int kSmallJoker = 16;
inline constexpr int kBigJoker = 17;

// Lowest and highest rank of a real card.
inline constexpr int kMinRank = 3;
inline constexpr int kMaxRank = 17;

// Face code of the card back.
inline constexpr int kCardBackFace = 18;

// Builds a held card's code: suit bit in byte 0, rank in byte 1, wild flag in
// byte 2, identifier in byte 3 (the identifier is below 128 in real codes).
constexpr CardCode MakeCard(int rank, int suitBit, bool wild = false, int id = 0) {
  return static_cast<CardCode>((static_cast<uint32_t>(id & 0xFF) << 24) | (wild ? 0x10000u : 0u) |
                               (static_cast<uint32_t>(rank & 0xFF) << 8) |
                               static_cast<uint32_t>(suitBit & 0x0F));
}

// rank = (code / 256) mod 256 read as a signed byte.
constexpr int RankOf(CardCode code) {
  return static_cast<int8_t>(static_cast<int>((code / 256) % 256));
}

// suit bit = code mod 16 (negative for negative codes, which real cards never are).
constexpr int SuitBitOf(CardCode code) {
  return code % 16;
}

// `SeatIndex` of a one-bit mask: the number of halvings that bring it down to
// 1 (1->0, 2->1, 4->2, 8->3); 0 and negative values give 0.
constexpr int SeatIndex(int mask) {
  int i = 0;
  while (mask > 1) {
    mask /= 2;
    ++i;
  }
  return i;
}

// suit index = SeatIndex(suit bit): 0 diamonds, 1 clubs, 2 hearts, 3 spades.
constexpr int SuitIndexOf(CardCode code) {
  return SeatIndex(SuitBitOf(code));
}

// The wild nibble ((code / 65536) mod 16); the card is wild when it is 1.
constexpr int WildNibbleOf(CardCode code) {
  return (code / 65536) % 16;
}
constexpr bool IsWild(CardCode code) {
  return WildNibbleOf(code) == 1;
}

// sort key = code mod 65536 = rank * 256 + suit bit for a real card.
constexpr int SortKeyOf(CardCode code) {
  return code % 65536;
}

// identifier nibble = (code / 16777216) mod 16; identifier byte = code / 16777216.
constexpr int IdNibbleOf(CardCode code) {
  return (code / 16777216) % 16;
}
constexpr int IdByteOf(CardCode code) {
  return code / 16777216;
}

// The card with its wild flag cleared (code AND FFF0FFFF hex).
constexpr CardCode ClearWild(CardCode code) {
  return static_cast<CardCode>(static_cast<uint32_t>(code) & 0xFFF0FFFFu);
}

// True for a rank that is a real card, 3..17.
constexpr bool IsCardRank(int rank) {
  return rank >= kMinRank && rank <= kMaxRank;
}

// `FaceOf`: face = rank + 16 * suit index; selects a card picture.
constexpr int FaceOf(CardCode code) {
  return RankOf(code) + 16 * SuitIndexOf(code);
}

// A face reaches a picture only when it is 0..63 and its low four bits are 3
// or more, or it is 16, 17 (jokers) or 18 (card back). Negative faces (from
// negative rank bytes) are refused too: they would index no picture.
constexpr bool IsValidFace(int face) {
  return face >= 0 && face < 64 && ((face & 15) >= 3 || face == 16 || face == 17 || face == kCardBackFace);
}

// The name of a rank in texts: "3".."10", "J", "Q", "K", "A", "2", "小王",
// "大王"; an empty view for any other value (texts skip those).
std::string_view RankName(int rank);

// `SortHand` order: an exchange sort on the sort key, highest first (big
// joker, small joker, 2, A, K ... 3; within a rank spades, hearts, clubs,
// diamonds). Sorts exactly the given range (the caller passes entries
// start .. start+count-1); drawing and layout are the table's part.
void SortHand(std::span<CardCode> cards);

// `SortHandByRank`: the `SortHand` order over the whole hand, then every 5,
// 10 and king loses its wild flag (ClearWildOfPlainRanks).
void SortHandByRank(std::span<CardCode> hand);

// `SortHandByGroup`: jokers to the front when the black counts of both joker
// ranks are exactly 2; then for ranks 15 down to 3 every black group of
// exactly four and every red group of exactly four, in hand order; the rest
// by the exchange sort on code mod 16777216 (wild cards first, each group in
// descending rank and suit). Then ClearWildOfPlainRanks.
void SortHandByGroup(std::span<CardCode> hand);

// Clears the wild flag of every card of rank 5, 10 or 13: after either
// arrangement no 5, 10 or king counts as wild.
void ClearWildOfPlainRanks(std::span<CardCode> hand);

}  // namespace rules
