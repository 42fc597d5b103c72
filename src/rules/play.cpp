/*
 * Turns a mask of raised hand entries into a Selection, ordinary cards before wild ones. It then
 * maps a chosen reading's ranks onto those cards, so each play-message position knows which card
 * fills it and whether that card fills it as a wild card.
 */
#include "rules/play.h"

#include <algorithm>
#include <bit>

namespace rules {

Selection SelectedCards(std::span<const CardCode> hand, HandMask raised) {
  Selection sel;
  const int size = static_cast<int>(std::min<size_t>(hand.size(), kHandCapacity));
  // The guard keeps the shift below the 32-bit width. A 5-card hand keeps only bits 0..4, so
  // raised 0b1100101 becomes 0b00101, which is entries 0 and 2.
  if (size < 32) raised &= (HandMask{1} << size) - 1;
  // Ordinary cards first, then wild ones: Classify expects wild cards last.
  for (int pass = 0; pass < 2; ++pass) {
    for (HandMask m = raised; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      if (WildNibbleOf(hand[i]) != pass) continue;
      sel.cards[sel.n] = hand[i];
      sel.handIndex[sel.n] = static_cast<int8_t>(i);
      ++sel.n;
      if (pass == 1) ++sel.wild;
    }
  }
  return sel;
}

PlayArrangement ArrangePlay(const Selection& sel, const Readings& r, int k) {
  PlayArrangement out;
  // A bad reading index, or a reading of another card count, returns the default result: ok false
  // and no slots.
  if (k < 0 || k >= r.num || sel.n != r.cards) return out;
  out.n = sel.n;
  bool used[kHandCapacity] = {};
  int nextWild = sel.n - sel.wild;  // wild cards sit at the end of the collection
  out.ok = true;
  for (int i = 0; i < sel.n; ++i) {
    const int rank = r.reading[k][kColRanks + i];
    PlaySlot& slot = out.slot[i];
    slot.standsFor = static_cast<int16_t>(rank);
    for (int c = 0; c < sel.n; ++c) {
      if (!used[c] && RankOf(sel.cards[c]) == rank) {
        used[c] = true;
        slot.sel = static_cast<int8_t>(c);
        break;
      }
    }
    if (slot.sel >= 0) continue;
    while (nextWild < sel.n && used[nextWild]) ++nextWild;
    // With no wild card left, the slot keeps sel -1 and the later positions are still arranged.
    if (nextWild >= sel.n) {
      out.ok = false;
      continue;
    }
    used[nextWild] = true;
    slot.sel = static_cast<int8_t>(nextWild);
    slot.asWild = true;
    ++out.wildPlaced;
  }
  return out;
}

}  // namespace rules
