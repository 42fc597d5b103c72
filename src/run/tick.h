// The main tick TimerBong (50 ms): one queued message out, one received
// message in, the login, the blink, the call, turn and ready clocks, the
// connection watch, the plug-in poll and the settlement release, in that
// order. It disables its own timer first and enables it last, so it never
// runs inside itself.
#pragma once

#include "state/client.h"

namespace run {

using protocol::Msg;
using state::Client;

// Thresholds of the seven tick activities, in ticks.
inline constexpr int kSendTicks = 1;
inline constexpr int kRecvTicks = 2;
inline constexpr int kLoginTicks = 4;
inline constexpr int kBlinkTicks = 8;
inline constexpr int kWatchTicks = 2;
inline constexpr int kClockTicks = 20;
inline constexpr int kReadyTicks = 20;
// Receive checks without a message in a game before the session is given up.
inline constexpr int kIdleLimit = 5000;

void TimerBong_Timer(Client& c);

// True when a tick now would change nothing but its counters: no message to
// send or take, no login, blink, clock, lost connection to notice, game to
// watch for silence, nor plug-in step. It stays true until a handler other
// than the tick changes the state it reads.
bool TickIdle(const Client& c);
// The counters after `n` ticks run in a state where TickIdle holds: exactly
// what those ticks would have left.
void SkipIdleTicks(Client& c, int64_t n);

// Colours of the clock digits.
inline constexpr uint32_t kClockRed = 255;
inline constexpr uint32_t kClockGreen = 65280;

}  // namespace run
