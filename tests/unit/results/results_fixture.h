// A table of four seated players for the settlement tests: the local player
// sits in seat 4, so seat 8 is shown at position 1, seat 1 at position 2 and
// seat 2 at position 3.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "protocol/dispatch.h"
#include "results/settlement.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace testing_results {

using namespace testing_client;

// Seat mask of each display position.
inline constexpr uint8_t kSeatOf[4] = {4, 8, 1, 2};

class ResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    ASSERT_FALSE(Dispatch(LoginReply(1, 20)).has_value());
    for (const Player& p : Players()) ASSERT_FALSE(Dispatch(p.Build()).has_value());
    ASSERT_EQ(c().custom[0].seat, 4);
    c().g_bSound = true;
  }

  static std::vector<Player> Players() {
    return {
        Player{.ownSeat = 4, .seat = 4, .account = "alice", .nickname = "Alice", .face = "m2", .gold = 5000},
        Player{.ownSeat = 4, .seat = 8, .account = "bob", .nickname = "Bob", .face = "w3", .gold = 30000},
        Player{.ownSeat = 4, .seat = 1, .account = "carol", .nickname = "卡罗", .face = "m4", .gold = 70000},
        Player{.ownSeat = 4, .seat = 2, .account = "dave", .nickname = "Dave", .face = "m", .gold = 1000}};
  }

  state::Client& c() { return t.c(); }
  // The absolute path the sound channel gets for a path of the system's.
  std::string SoundPath(const std::string& rel) const { return t.folder.Path() + platform::MapSeparators(rel); }
  std::optional<int> Dispatch(const Msg& m) {
    return t.Catch([&] { protocol::Dispatch(c(), m); });
  }

  // Four records, one per position, default values except what `edit` sets.
  static std::array<Result, 4> Records() {
    std::array<Result, 4> r;
    for (int p = 0; p < 4; ++p) r[p].seat = kSeatOf[p];
    return r;
  }

  // Stores the four records and runs the settlement directly.
  std::optional<int> Settle(const std::array<Result, 4>& r) {
    for (int k = 0; k < 4; ++k) c().results.records[k] = r[k].Build();
    c().results.count = 4;
    return t.Catch([&] { results::ShowSettlement(c()); });
  }

  // The four records through the dispatcher, as the server sends them.
  void SettleByDispatch(const std::array<Result, 4>& r) {
    for (const Result& rec : r) ASSERT_FALSE(Dispatch(rec.Build()).has_value());
  }

  std::vector<std::string> Items(int list) { return c().Score.State[list]->Items(); }

  TestClient t;
};

}  // namespace testing_results
