// The fixture of the card-play tests: a Client on the virtual clock, logged
// in and seated at a full table, with the messages it sends read back whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/dispatch.h"
#include "rules/card.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"

namespace testing_client {

// The local seat is mask 1: seat 2 shows at position 1 (left), 4 at 2, 8 at 3.
class SeatedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    Dispatch(LoginReply(1));
    for (uint8_t seat : {1, 2, 4, 8}) {
      Player p{.ownSeat = 1, .seat = seat, .account = "p" + std::to_string(seat)};
      Dispatch(p.Build());
    }
    Sent();
  }
  state::Client& c() { return t.c(); }
  table::MainForm& f() { return t.c().MainForm; }
  void Dispatch(const Msg& m) { protocol::Dispatch(c(), m); }

  // Every message queued or written since the last call.
  std::vector<Msg> Sent() {
    while (session::SendHeld(c()) > 0) session::SendPump(c());
    std::vector<uint8_t> bytes = t.socket.TakeSent();
    std::vector<Msg> out;
    for (size_t i = 0; i + protocol::kMsgLen <= bytes.size(); i += protocol::kMsgLen) {
      Msg m{};
      std::copy_n(bytes.begin() + i, protocol::kMsgLen, m.begin());
      out.push_back(m);
    }
    return out;
  }

  void Deal(const std::vector<rules::CardCode>& cards) {
    for (rules::CardCode code : cards) Dispatch(DealCard(code));
  }

  // Deals eight wild cards (hand entries 0-7 in deal order) and the 3 and
  // 4, then the left player lays the pair run 3-3 … 6-6: the wild cards read
  // nine ways against it.
  std::vector<rules::CardCode> EightWildAgainstAPairRun() {
    using rules::MakeCard;
    std::vector<rules::CardCode> hand;
    for (int k = 0; k < 8; ++k) hand.push_back(MakeCard(5 + k, k % 2 ? H : S, true, 0x40 + k));
    hand.push_back(MakeCard(3, D, false, 1));
    hand.push_back(MakeCard(4, D, false, 2));
    Deal(hand);
    Dispatch(PlayBroadcast(2, 1, 2,
                           {{3, C, false, 0, 11},
                            {3, H, false, 0, 12},
                            {4, C, false, 0, 13},
                            {4, H, false, 0, 14},
                            {5, C, false, 0, 15},
                            {5, H, false, 0, 16},
                            {6, C, false, 0, 17},
                            {6, H, false, 0, 18}},
                           4));
    return hand;
  }

  TestClient t;
};

}  // namespace testing_client
