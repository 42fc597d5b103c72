// The session, seating, player-information, notice and gold messages, and
// the routines other subsystems use with them.
#pragma once

#include "state/client.h"

namespace protocol {

// The program's exit status when its login is refused (the lobby shows the
// reason): the verification failed (wrong account or password), or the game
// could not be started (the account is seated already, or no seat is free).
inline constexpr int kExitLoginRefused = 3;
inline constexpr int kExitNoSeat = 4;

void LoginReply(state::Client& c, const Msg& msg);       // type 18
void TableNotice(state::Client& c, const Msg& msg);      // type 16
void PlayerInfo(state::Client& c, const Msg& msg);       // type 20
void PlayerLeft(state::Client& c, const Msg& msg);       // type 21
void ServerNotice(state::Client& c, const Msg& msg);     // type 22
void PlayerReady(state::Client& c, const Msg& msg);      // type 23
void ReconnectReply(state::Client& c, const Msg& msg);   // type 29
void OwnGoldChange(state::Client& c, const Msg& msg);    // type 91
void OtherGoldChange(state::Client& c, const Msg& msg);  // type 92

// Fills userinfo(p) from a player-information message.
void ReadUserInfo(state::Client& c, int p, const Msg& msg);
// The smallest positive g_nWealth, 0 when none is positive.
int32_t MinWealth(const state::Client& c);
// Font and place of lbwealth after it has received a new caption.
void PlaceWealthLabel(state::Client& c);
// After the local player's removal.
void DropTable(state::Client& c);
// Stops the seat-shuffle display (departures and new seatings end it).
void StopShuffle(state::Client& c);
// Starts the seat-change animation (ImgShuffle, LblShuffle, TimerShuffle,
// WebBrowser2 on the shuffle page).
void StartShuffleDisplay(state::Client& c);
// Avatar index from a face code: "m2" -> 1, "w3" -> 12; a number of 10 or
// more ("m12" would be 11) is outside the set and gives 0 ("w12" gives 10).
int AvatarIndex(const std::string& face);

}  // namespace protocol
