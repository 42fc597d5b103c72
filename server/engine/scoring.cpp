#include "server/engine/scoring.h"

#include <algorithm>
#include <limits>

namespace server {

namespace {

// Amounts saturate instead of wrapping: a runaway multiple must not turn a
// loss into a gain.
uint64_t SatMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

}  // namespace

bool GameIsOver(const std::array<bool, 4>& blackSide, const std::array<bool, 4>& out, int firstOut) {
  int holding = 0;
  for (bool o : out) holding += !o;
  if (holding <= 1) return true;
  if (firstOut < 0 || firstOut > 3) return false;
  for (int s = 0; s < 4; ++s)
    if (blackSide[s] == blackSide[firstOut] && !out[s]) return false;
  return true;
}

int LevelForWins(int64_t wins) {
  if (wins < 0) wins = 0;
  return static_cast<int>(std::min<int64_t>(40, 1 + wins / 5));
}

ScoreResult Score(const ScoreInput& in) {
  ScoreResult res;
  int blackCount = 0, winnerSeat = 0;
  for (int s = 0; s < 4; ++s) {
    if (in.blackSide[s]) ++blackCount;
    if (in.rank[s] == 1) winnerSeat = s;
  }
  res.oneVsThree = blackCount == 1;
  const bool winnerBlack = in.blackSide[winnerSeat];
  res.winningSide = winnerBlack ? 1 : 0;
  if (!res.oneVsThree) {
    // Catch-two: both players of the winning pair finished first and second.
    int second = -1;
    for (int s = 0; s < 4; ++s)
      if (in.rank[s] == 2) second = s;
    res.catchTwo = second >= 0 && in.blackSide[second] == winnerBlack;
  }

  uint64_t unit =
      SatMul(static_cast<uint64_t>(std::max<int64_t>(in.stake, 0)), std::max<uint64_t>(in.multiple, 1));
  if (in.aceShown) unit = SatMul(unit, 2);
  if (res.catchTwo) unit = SatMul(unit, 2);
  bool capped = false;
  if (in.cap > 0 && unit > static_cast<uint64_t>(in.cap)) {
    unit = static_cast<uint64_t>(in.cap);
    capped = true;
  }
  res.unit = unit;

  std::array<uint64_t, 4> owed{};  // what each loser owes before the floor
  for (int s = 0; s < 4; ++s) {
    SeatScore& p = res.seat[s];
    p.win = in.blackSide[s] == winnerBlack;
    p.showMul = in.aceShown ? 2 : 0;
    p.oneVsThreeMul = res.oneVsThree ? 3 : 0;
    p.catchTwoMul = res.catchTwo ? 2 : 0;
    p.capped = capped;
    // One against three: the lone player exchanges with each of the three.
    const bool lone = res.oneVsThree && in.blackSide[s];
    p.subtotal = lone ? SatMul(unit, 3) : unit;
    p.total = in.wealth > 0 ? SatMul(p.subtotal, in.wealth) : p.subtotal;
    if (!p.win) owed[s] = p.total;
  }

  // Gold floor: a loser pays at most what he has; the winners share what
  // was actually paid in proportion to their totals (remainders go to the
  // winners in seat order), so gains always equal payments.
  uint64_t paid = 0, winnerTotals = 0;
  for (int s = 0; s < 4; ++s) {
    SeatScore& p = res.seat[s];
    if (!p.win) {
      p.final = std::min(owed[s], in.gold[s]);
      paid += p.final;
    } else {
      winnerTotals += p.total;
    }
  }
  uint64_t handedOut = 0;
  for (int s = 0; s < 4; ++s) {
    SeatScore& p = res.seat[s];
    if (!p.win || winnerTotals == 0) continue;
    unsigned __int128 share = static_cast<unsigned __int128>(paid) * p.total / winnerTotals;
    p.final = static_cast<uint64_t>(share);
    handedOut += p.final;
  }
  for (int s = 0; s < 4 && handedOut < paid; ++s) {
    if (res.seat[s].win && res.seat[s].total > 0) {
      ++res.seat[s].final;
      ++handedOut;
    }
  }
  for (int s = 0; s < 4; ++s) {
    SeatScore& p = res.seat[s];
    if (!p.win) {
      p.goldAfter = in.gold[s] - p.final;
    } else {
      p.goldAfter = in.gold[s] + p.final;
      if (p.goldAfter < in.gold[s]) p.goldAfter = std::numeric_limits<uint64_t>::max();
    }
  }
  return res;
}

}  // namespace server
