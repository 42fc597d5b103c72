// The pure pieces of playing raised cards: which cards a selection collects
// and where each goes in the play message.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/card.h"
#include "rules/combination.h"

namespace rules {

// A set of hand indexes: bit i is entry i of the hand (0..13).
using HandMask = uint32_t;

constexpr bool Has(HandMask m, int i) {
  return i >= 0 && i < 32 && ((m >> i) & 1u) != 0;
}
constexpr HandMask Bit(int i) {
  return HandMask{1} << i;
}

// The cards of a selection in the order `PlaySelected` collects them: first
// the raised cards whose wild nibble is 0, in hand order, then those whose
// wild nibble is 1; a raised card with any other nibble is not collected.
struct Selection {
  int16_t n = 0;     // cards collected
  int16_t wild = 0;  // nW: the wild ones (the last `wild` entries)
  std::array<CardCode, kHandCapacity> cards{};
  std::array<int8_t, kHandCapacity> handIndex{};  // the hand entry of each collected card

  std::span<const CardCode> Cards() const { return {cards.data(), static_cast<size_t>(n)}; }
};

// Collects the raised cards (mask bits beyond the hand are ignored).
Selection SelectedCards(std::span<const CardCode> hand, HandMask raised);

// Where each card of a chosen reading goes in the play message (message 7).
struct PlaySlot {
  int8_t sel = -1;        // index into Selection::cards
  bool asWild = false;    // fills the position as a wild card (gets a wild entry)
  int16_t standsFor = 0;  // the reading's rank at this position
};
struct PlayArrangement {
  bool ok = false;  // every position found a card
  int16_t n = 0;
  int16_t wildPlaced = 0;  // wild entries used (bytes 40+4w..)
  std::array<PlaySlot, kHandCapacity> slot{};
};

// For each combination position i = 0..n-1: the first collected card not yet
// used whose own rank equals the reading's rank at i fills it as an ordinary
// card (a wild card too, as in a four read with a wild card's own rank);
// otherwise the next unused wild card, in collection order, fills it as a
// wild card standing for that rank. ok = false when a position finds no card.
PlayArrangement ArrangePlay(const Selection& sel, const Readings& r, int k);

}  // namespace rules
