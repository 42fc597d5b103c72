// Feeds messages to the dispatcher from four table states: fresh (just
// connected), seated (login accepted, four players), in game (first deal
// taken) and settling (two result records in). The first input byte picks the
// state; the rest is cut into 272-byte messages (a short tail is zero-filled),
// most of them steered to a type the table handles.
// Whatever arrives, the client must not crash, read out of bounds or index an
// array with a value from the message; the program may end (ProgramEnded).
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "media/image_resource.h"
#include "platform/end_program.h"
#include "protocol/dispatch.h"
#include "state/client.h"
#include "support/client_rig.h"
#include "support/msg_builders.h"

namespace {

// Window design pictures decode once for the whole run.
platform::ui::PicturePtr Design(const std::string& name) {
  static std::map<std::string, platform::ui::PicturePtr> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, media::DecodeDesignPicture(name)).first;
  return it->second;
}

using testing_client::Make;

protocol::Msg PlayerInfo(uint8_t seat, const char* account) {
  protocol::Msg m = Make(20, 2);
  std::memcpy(m.data() + 168, account, std::strlen(account));
  std::memcpy(m.data() + 16, account, std::strlen(account));
  m[226] = seat;
  m[97] = 0x10;  // some gold
  m[234] = 2;    // wealth doubling
  return m;
}

struct Rig : testing_client::ClientRig {
  Rig() : ClientRig({.prefix = "tarnel-fuzz", .loadDesignPicture = Design}) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Rig rig;
  state::Client& c = *rig.client;
  try {
    rig.Start();
    const int state = data[0] % 4;
    if (state >= 1) {
      protocol::Msg login = Make(18, 0);
      login[15] = 1;
      protocol::Dispatch(c, login);
      const char* names[4] = {"alice", "bob", "carol", "dave"};
      const uint8_t seats[4] = {2, 4, 8, 1};
      for (int i = 0; i < 4; ++i) protocol::Dispatch(c, PlayerInfo(seats[i], names[i]));
    }
    if (state >= 2) protocol::Dispatch(c, Make(1, 2));
    if (state == 3)
      for (int i = 0; i < 2; ++i) protocol::Dispatch(c, Make(9, 2));
    for (size_t at = 1; at < size; at += protocol::kMsgLen) {
      protocol::Msg m{};
      std::memcpy(m.data(), data + at, std::min<size_t>(protocol::kMsgLen, size - at));
      // The client never reads bytes 0-2; byte 0 steers most messages to a
      // type the table handles, so random input reaches the handlers.
      static constexpr uint8_t kTypes[] = {1, 2, 3, 6, 9, 16, 18, 19, 20, 21, 22, 23, 29, 44, 45, 46, 91, 92};
      if (m[0] % 8 != 0) m[3] = kTypes[m[3] % sizeof kTypes];
      protocol::Dispatch(c, m);
      rig.loop->Advance(50);
    }
  } catch (const platform::ProgramEnded&) {
  }
  return 0;
}
