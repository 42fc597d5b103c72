// A seated table with a dealt hand takes a random mix of deal, call and play
// messages (seat masks kept valid so the handlers get past them, everything
// else random) and of the local player's operations: raising cards, the six
// operation buttons, the reading choice, the call buttons, the start button
// and time passing (turn and call time-outs). Nothing may index outside the
// widget arrays and tables, whatever the server sends.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dialogs/select.h"
#include "media/image_resource.h"
#include "platform/end_program.h"
#include "protocol/dispatch.h"
#include "session/rings.h"
#include "state/client.h"
#include "support/client_rig.h"
#include "support/msg_builders.h"
#include "table/play.h"

namespace {

using testing_client::Make;

// Reads the input byte by byte; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint8_t Seat() { return static_cast<uint8_t>(1 << (Byte() % 4)); }
};

testing_client::ClientRigOptions InFuzzFolder() {
  testing_client::ClientRigOptions o;
  o.prefix = "tarnel-fuzz";
  return o;
}

struct Rig : testing_client::ClientRig {
  Rig() : ClientRig(InFuzzFolder()) {}
};

void Step(Rig& rig, Input& in) {
  state::Client& c = *rig.client;
  switch (in.Byte() % 10) {
    case 0: {  // a play broadcast
      protocol::Msg m = Make(6, in.Seat());
      m[11] = in.Byte() % 5 == 0 ? 0 : in.Seat();
      m[15] = in.Byte() % 12;
      m[17] = in.Byte() % 16;
      m[18] = in.Byte() % 14;
      for (int k = 0; k < m[17] && 23 + 4 * k < 68; ++k) {
        m[20 + 4 * k] = in.Byte();
        m[21 + 4 * k] = static_cast<uint8_t>(3 + in.Byte() % 15);
        m[22 + 4 * k] = in.Byte() % 3;
        m[23 + 4 * k] = in.Byte();
      }
      m[70] = in.Byte();
      m[71] = in.Byte();
      m[255] = in.Byte() % 4;
      protocol::Dispatch(c, m);
      break;
    }
    case 1: {  // a deal
      protocol::Msg m = Make(1, 1);
      m[16] = in.Byte();
      m[17] = in.Byte();
      m[18] = in.Byte() % 3;
      m[19] = in.Byte();
      protocol::Dispatch(c, m);
      break;
    }
    case 2:
      protocol::Dispatch(c, Make(2, in.Seat()));
      break;
    case 3: {
      protocol::Msg m = Make(3, in.Seat());
      m[11] = in.Byte();
      m[12] = in.Byte();
      m[13] = in.Byte();
      protocol::Dispatch(c, m);
      break;
    }
    case 4:
      table::cardImage0_MouseDown(c, in.Byte() % 16 - 1, in.Byte() % 3);
      break;
    case 5:
      table::Operation_Click(c, in.Byte() % 7);
      break;
    case 6: {
      const uint8_t k = in.Byte() % 12;
      if (k < 9)
        dialogs::lbSelect_Click(c, k);
      else if (k == 9)
        dialogs::lbNext_Click(c);
      else
        dialogs::lbCancel_Click(c);
      break;
    }
    case 7: {
      const uint8_t k = in.Byte();
      if (k % 2)
        table::jiaoPai_Click(c, k % 3);
      else
        table::jiaoPai_MouseMove(c, k % 3);
      break;
    }
    case 8:
      rig.loop->Advance(50 * (1 + in.Byte() % 64));
      break;
    default: {
      const uint8_t k = in.Byte() % 4;
      if (k == 0) table::AnNiu_Click(c, 2);
      if (k == 1) table::Pic1_MouseDown(c, 2);
      if (k == 2) table::ResetPlayButtonHover(c);
      if (k == 3) table::Timerformer_Timer(c);
      break;
    }
  }
  session::ResetRings(c);  // the send ring never fills up
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig rig;
  state::Client& c = *rig.client;
  Input in{data, size};
  try {
    rig.Start();
    protocol::Msg login = Make(18, 0);
    login[15] = 1;
    protocol::Dispatch(c, login);
    const char* names[4] = {"alice", "bob", "carol", "dave"};
    for (int i = 0; i < 4; ++i) {
      protocol::Msg p = Make(20, 1);
      std::memcpy(p.data() + 168, names[i], std::strlen(names[i]));
      p[226] = static_cast<uint8_t>(1 << i);
      protocol::Dispatch(c, p);
    }
    // Ten ordinary cards and two jokers (wild) of a single deck.
    static constexpr int kRanks[10] = {3, 5, 6, 7, 7, 9, 11, 16, 17, 15};
    for (int k = 0; k < 10; ++k) {
      protocol::Msg m = Make(1, 1);
      m[16] = static_cast<uint8_t>(k >= 7 && k <= 8 ? 1 : 1 << (k % 4));
      m[17] = static_cast<uint8_t>(kRanks[k]);
      m[18] = k >= 7 && k <= 8 ? 1 : 0;
      m[19] = static_cast<uint8_t>(k + 1);
      protocol::Dispatch(c, m);
    }
    for (int steps = 0; in.More() && steps < 400; ++steps) Step(rig, in);
  } catch (const platform::ProgramEnded&) {
  }
  return 0;
}
