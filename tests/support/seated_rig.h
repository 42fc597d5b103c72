// A client logged in at seat 1 of a full table (three others at seats 2, 4
// and 8), with the real design pictures, and the same ten-card hand dealt on
// request: the starting point of the play and frame benchmarks.
#pragma once

#include "media/image_resource.h"
#include "protocol/dispatch.h"
#include "rules/card.h"
#include "support/client_rig.h"
#include "support/msg_builders.h"

namespace testing_client {

struct SeatedRig : ClientRig {
  SeatedRig() : ClientRig({.loadDesignPicture = media::DecodeDesignPicture}) {
    Start();
    protocol::Msg reply = Make(18, 0);
    reply[15] = 1;
    reply[11] = 15;
    protocol::Dispatch(*client, reply);
    for (uint8_t seat : {1, 2, 4, 8}) {
      protocol::Msg p = Make(20, 1);
      p[168] = static_cast<uint8_t>('a' + seat);
      p[226] = seat;
      protocol::Dispatch(*client, p);
    }
  }
  // Ten cards, one of them wild (the sixth).
  void Deal() {
    static constexpr int kRanks[10] = {3, 5, 6, 7, 7, 9, 11, 12, 13, 15};
    for (int k = 0; k < 10; ++k) {
      protocol::Msg m = Make(1, 1);
      const rules::CardCode code = rules::MakeCard(kRanks[k], 1 << (k % 4), k == 5, k + 1);
      for (int b = 0; b < 4; ++b) m[16 + b] = static_cast<uint8_t>(code >> (8 * b));
      protocol::Dispatch(*client, m);
    }
  }
};

}  // namespace testing_client
