// Classify, the legality check and the hint search on arbitrary card codes:
// nothing may crash or write outside its tables, and every result keeps the
// shape the table client relies on (readings and candidates hold only card
// ranks, masks stay inside the hand).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rules/card.h"
#include "rules/combination.h"
#include "rules/hint.h"
#include "rules/legality.h"
#include "rules/play.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // Structured inputs give mostly real cards (ranks 2..18 around the card
  // ranks, a suit bit, now and then wild) so that the search itself is
  // exercised; raw inputs give any 32-bit value.
  bool structured = false;
  int32_t Code() {
    if (structured) {
      const uint8_t a = Byte(), b = Byte();
      return rules::MakeCard(2 + a % 17, 1 << (b % 4), (b & 0x30) == 0, b >> 6);
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
};

void CheckRow(const rules::Row& row, int cards) {
  for (int col = 1; col < rules::kCols; ++col) {
    const int v = row[col];
    if (col >= rules::kColRanks && col < rules::kColRanks + cards) {
      Check(rules::IsCardRank(v));
    } else if (col >= rules::kColRanks) {
      Check(v == 0);
    } else {
      Check(v == 0 || rules::IsCardRank(v));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  in.structured = (in.Byte() & 1) != 0;
  const int tableType = static_cast<int8_t>(in.Byte());
  const int selCount = in.Byte() % 20;  // up to 19: past what a hand holds
  const int handCount = in.Byte() % 17;
  const int tableCount = in.Byte() % 40;

  std::vector<rules::CardCode> sel(selCount);
  for (auto& c : sel) c = in.Code();
  std::vector<rules::CardCode> hand(handCount);
  for (auto& c : hand) c = in.Code();
  std::vector<int32_t> entries(tableCount);
  for (auto& e : entries) e = in.Code();

  // Classification of the raw selection.
  const rules::Readings r = rules::Classify(tableType, sel);
  Check(r.num >= 0 && r.num <= rules::Readings::kMax);
  if (sel.empty() || sel.size() > rules::kMaxSelection) Check(!r.ok && r.num == 0);
  if (r.ok) Check(r.num >= 1 && r.cards == static_cast<int>(sel.size()));
  for (int k = 0; k < r.num; ++k) {
    CheckRow(r.reading[k], r.cards);
    (void)rules::ReadingText(r, k);
  }

  rules::TableCombo table;
  table.Set(tableType, entries);
  for (int k = 0; k < rules::Readings::kMax; ++k) (void)rules::IsAllowed(r, k, table);
  (void)rules::FirstAllowedReading(r, table);

  // The hand as the client holds it: selection, arrangement, hints.
  const rules::HandMask all = hand.empty() ? 0 : (rules::HandMask{1} << hand.size()) - 1;
  const rules::Selection s = rules::SelectedCards(hand, static_cast<rules::HandMask>(in.Code()));
  Check(s.n <= static_cast<int>(hand.size()) && s.wild <= s.n);
  const rules::Readings rs = rules::Classify(table.type, s.Cards());
  for (int k = 0; k < rs.num; ++k) {
    const rules::PlayArrangement a = rules::ArrangePlay(s, rs, k);
    for (int i = 0; i < a.n; ++i) Check(a.slot[i].sel < s.n);
  }

  rules::Hints h;
  rules::HintFollow(h, hand, table);
  Check(h.ready && h.num >= 0 && h.num <= rules::Hints::kMax);
  for (int k = 0; k < h.num; ++k) {
    const int type = h.Type(k);
    Check(type >= rules::kSingle && type <= rules::kFour);
    const rules::HandMask m = rules::CandidateCards(hand, h, k, table.count);
    Check((m & ~all) == 0);
  }
  for (int p = 0; p < 3; ++p) Check((rules::HintPress(h, hand, table) & ~all) == 0);
  Check((rules::HintLead(hand) & ~all) == 0);

  // Arrangements only reorder (and clear wild flags of 5, 10, K).
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<rules::CardCode> copy = hand;
    if (mode == 0) rules::SortHand(copy);
    if (mode == 1) rules::SortHandByRank(copy);
    if (mode == 2) rules::SortHandByGroup(copy);
    std::vector<rules::CardCode> a = hand, b = copy;
    for (auto& c : a) c = rules::ClearWild(c);
    for (auto& c : b) c = rules::ClearWild(c);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Check(a == b);
  }
  for (rules::CardCode c : hand) {
    const int face = rules::FaceOf(c);
    if (rules::IsValidFace(face)) Check(face >= 0 && face < 64);
    (void)rules::RankName(rules::RankOf(c));
  }
  return 0;
}
