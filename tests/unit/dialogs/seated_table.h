// A client seated at a connected table (own seat 2, display position 0, the
// three others at positions 1-3), with an optional scripted prop plug-in.
#pragma once

#include <memory>

#include "protocol/dispatch.h"
#include "support/msg_builders.h"
#include "support/scripted_prop_plugin.h"
#include "support/test_client.h"

namespace testing_client {

class SeatedTable {
 public:
  explicit SeatedTable(platform::ui::Size screen = {1024, 768}) : t(screen) {
    t.StartConnected();
    t.Ticks(4);
    protocol::Dispatch(c(), LoginReply(1));
    const uint8_t seats[4] = {2, 4, 8, 1};
    const char* names[4] = {"Alice", "Bob", "卡罗", "Dave"};
    for (int k = 0; k < 4; ++k)
      protocol::Dispatch(c(), Player{.ownSeat = 2,
                                     .seat = seats[k],
                                     .account = "p" + std::to_string(k),
                                     .nickname = names[k],
                                     .sex = static_cast<uint8_t>(k % 2),
                                     .wins = static_cast<uint32_t>(10 + k),
                                     .losses = static_cast<uint32_t>(20 + k)}
                                  .Build());
    t.Ticks(20);  // the start-up's own messages go out
    t.socket.TakeSent();
    t.lobby.posted.clear();
  }
  state::Client& c() { return t.c(); }

  // An active plug-in (state 1) whose calls the test reads back.
  platform::ScriptedPropPlugin& Plugin() {
    auto p = std::make_unique<platform::ScriptedPropPlugin>();
    platform::ScriptedPropPlugin& raw = *p;
    c().props.plugin = std::move(p);
    c().Prop_GameDllState = 1;
    return raw;
  }

  // Messages the client wrote to the server since the last call.
  std::vector<protocol::Msg> Sent() {
    std::vector<uint8_t> bytes = t.socket.TakeSent();
    std::vector<protocol::Msg> out;
    for (size_t at = 0; at + 272 <= bytes.size(); at += 272) {
      protocol::Msg m{};
      std::copy(bytes.begin() + at, bytes.begin() + at + 272, m.begin());
      out.push_back(m);
    }
    return out;
  }

  TestClient t;
};

}  // namespace testing_client
