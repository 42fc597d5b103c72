#include "server/engine/bot.h"

#include "rules/combination.h"
#include "rules/hint.h"

namespace server::bot {

using rules::CardCode;
using rules::HandMask;

std::optional<Msg> BuildPlay(std::span<const CardCode> hand, HandMask mask, const rules::TableCombo& table,
                             int seat) {
  rules::Selection sel = rules::SelectedCards(hand, mask);
  if (sel.n == 0) return std::nullopt;
  rules::Readings r = rules::Classify(table.type, sel.Cards());
  if (!r.ok || r.num == 0) return std::nullopt;
  int k = table.Leading() ? 0 : rules::FirstAllowedReading(r, table);
  if (k < 0) return std::nullopt;
  rules::PlayArrangement a = rules::ArrangePlay(sel, r, k);
  if (!a.ok) return std::nullopt;
  Msg m = NewMsg(kPlay);
  m[6] = SeatMask(seat);
  m[15] = 2;
  m[16] = static_cast<uint8_t>(sel.wild);
  m[17] = static_cast<uint8_t>(a.n);
  m[18] = static_cast<uint8_t>(r.Type(k));
  int w = 0;
  for (int i = 0; i < a.n; ++i) {
    const rules::PlaySlot& s = a.slot[i];
    CardCode c = sel.cards[s.sel];
    if (s.asWild) {
      m[20 + i] = static_cast<uint8_t>(rules::IdByteOf(c));
      m[40 + 4 * w] = static_cast<uint8_t>(s.standsFor * 16 + (c & 0xFF));
      m[41 + 4 * w] = static_cast<uint8_t>(rules::RankOf(c));
      m[42 + 4 * w] = static_cast<uint8_t>((c >> 16) & 0xFF);
      m[43 + 4 * w] = static_cast<uint8_t>(rules::IdByteOf(c));
      ++w;
    } else {
      m[20 + i] = static_cast<uint8_t>(rules::IdNibbleOf(c));
    }
  }
  return m;
}

Msg BuildPass(int seat) {
  Msg m = NewMsg(kPlay);
  m[6] = SeatMask(seat);
  m[15] = 1;
  return m;
}

Msg BuildCall(int seat, bool show, int aceSuitBit) {
  Msg m = NewMsg(kCall);
  m[6] = SeatMask(seat);
  m[11] = show ? 1 : 2;
  if (show) {
    m[12] = rules::kAce;
    m[13] = static_cast<uint8_t>(aceSuitBit);
  }
  return m;
}

namespace {

HandMask LowestCard(std::span<const CardCode> hand) {
  // The hand is kept highest first, so the last entry is the lowest card.
  return hand.empty() ? 0 : rules::Bit(static_cast<int>(hand.size()) - 1);
}

HandMask AllCards(std::span<const CardCode> hand) {
  return hand.empty() ? 0 : (rules::Bit(static_cast<int>(hand.size())) - 1);
}

}  // namespace

Msg AutoLead(int seat, std::span<const CardCode> hand) {
  rules::TableCombo empty;
  if (HandMask m = rules::HintLead(hand)) {
    if (auto msg = BuildPlay(hand, m, empty, seat)) return *msg;
  }
  if (auto msg = BuildPlay(hand, LowestCard(hand), empty, seat)) return *msg;
  return BuildPass(seat);  // unreachable with a non-empty hand; refused by the table
}

Msg ChoosePlay(const View& v) {
  const int handSize = static_cast<int>(v.hand.size());
  if (v.table.Leading()) {
    // Going out in one play beats any plan.
    if (auto msg = BuildPlay(v.hand, AllCards(v.hand), v.table, v.seat)) return *msg;
    return AutoLead(v.seat, v.hand);
  }
  if (v.lastPlayer >= 0 && v.knownPartner[v.lastPlayer] && handSize > 0) {
    // Let a known partner's play stand unless this play would end the hand.
    if (auto msg = BuildPlay(v.hand, AllCards(v.hand), v.table, v.seat)) return *msg;
    return BuildPass(v.seat);
  }
  rules::Hints h;
  rules::HintFollow(h, v.hand, v.table);
  const int opponentLeft = v.lastPlayer >= 0 ? v.cardsLeft[v.lastPlayer] : 10;
  for (int k = 0; k < h.num; ++k) {
    const bool bomb = h.Type(k) != v.table.type;
    // Triples and fours played on smaller combinations are kept for when the
    // hand is short or the player on the table is about to go out.
    if (bomb && handSize > 5 && opponentLeft > 3) continue;
    HandMask m = rules::CandidateCards(v.hand, h, k, v.table.count);
    if (auto msg = BuildPlay(v.hand, m, v.table, v.seat)) return *msg;
  }
  return BuildPass(v.seat);
}

bool WantsToShow(std::span<const CardCode> hand) {
  int blackAces = 0, strength = 0;
  std::array<int, 18> count{};
  for (CardCode c : hand) {
    int r = rules::RankOf(c);
    if (r == rules::kAce && (rules::SuitBitOf(c) == rules::kClubs || rules::SuitBitOf(c) == rules::kSpades))
      ++blackAces;
    if (r >= rules::kAce && r <= rules::kBigJoker) ++strength;
    if (r >= 3 && r <= 17) ++count[r];
  }
  for (int r = 5; r <= rules::kAce; ++r)
    if (count[r] == 4) strength += 2;
  if (blackAces >= 2) return false;
  return strength >= 5;
}

}  // namespace server::bot
