// Costs of the card play at a seated table: a deal of ten cards (drawing and
// the sort at ten), an opponent's play broadcast with a wild card (ShowPlay),
// and the local player's play from three raised cards to the queued message.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "media/image_resource.h"
#include "protocol/dispatch.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "session/rings.h"
#include "state/client.h"
#include "support/msg_builders.h"
#include "support/seated_rig.h"
#include "table/play.h"

namespace {

using testing_client::Make;

using Rig = testing_client::SeatedRig;

void BM_DealTenCards(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    protocol::ClearTable(*rig.client);
    rig.Deal();
    benchmark::DoNotOptimize(rig.client->custom[0].cardNum);
  }
}
BENCHMARK(BM_DealTenCards);

void BM_OpponentPlayWithWildCard(benchmark::State& state) {
  Rig rig;
  rig.Deal();
  protocol::Msg m = Make(6, 2);
  m[11] = 4;
  m[15] = 2;
  m[17] = 3;
  m[18] = 3;
  const int cards[3][4] = {{2, 9, 0, 3}, {2 | (10 << 4), 5, 1, 4}, {2, 11, 0, 5}};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 4; ++b) m[20 + 4 * k + b] = static_cast<uint8_t>(cards[k][b]);
  m[71] = 2;
  m[255] = 15;
  state::Client& c = *rig.client;
  for (auto _ : state) {
    c.play.g_PlayBase[1] = 0;  // room for the pictures every time
    c.custom[1].cardNum = 10;
    protocol::Dispatch(c, m);
    benchmark::DoNotOptimize(c.play.table.type);
  }
}
BENCHMARK(BM_OpponentPlayWithWildCard);

void BM_PlayThreeRaisedCards(benchmark::State& state) {
  Rig rig;
  state::Client& c = *rig.client;
  protocol::Msg lead = Make(6, 8);
  lead[11] = 1;
  lead[15] = 1;
  lead[255] = 15;
  for (auto _ : state) {
    state.PauseTiming();
    protocol::ClearTable(c);
    rig.Deal();
    protocol::Dispatch(c, lead);
    session::ResetRings(c);
    // The two sevens and the wild 9 (hand entries 5, 6 and 4 after the sort).
    for (int j = 0; j < c.custom[0].cardNum; ++j) {
      const rules::CardCode code = static_cast<rules::CardCode>(c.custom[0].card[j].code);
      if (rules::RankOf(code) == 7 || rules::IsWild(code)) {
        auto* img = c.MainForm.cardImage[0][c.custom[0].card[j].pic];
        img->SetTop(c.g_CardTop - 20);
      }
    }
    state.ResumeTiming();
    table::PlaySelected(c);
    benchmark::DoNotOptimize(c.custom[0].cardNum);
  }
}
BENCHMARK(BM_PlayThreeRaisedCards);

}  // namespace

BENCHMARK_MAIN();
