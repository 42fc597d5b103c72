// The table steers the lobby window, which it finds again by caption
// (g_strHallTitle) each time; it never keeps a handle.
#pragma once

#include <cstdint>

#include "state/client.h"

namespace session {

using protocol::Msg;
using state::Client;

// Lobby message codes (both parameters 0).
inline constexpr uint32_t kHallReconnect = 22;
inline constexpr uint32_t kHallQuery = 771;
inline constexpr uint32_t kHallLeft = 1024;
inline constexpr uint32_t kHallInGame = 1125;
inline constexpr uint32_t kHallLoginSent = 1126;

bool HallExists(Client& c);
// Restore / minimise the lobby; a lobby that has gone ends the program. A
// blank lobby caption does nothing.
void RestoreHall(Client& c);
void MinimizeHall(Client& c);
// Posts a numbered message to the lobby when it exists.
void PostToHall(Client& c, uint32_t code);

}  // namespace session
