// What only the chat subsystem keeps between events: the whisper being
// typed, the Enter rate limit and the Alt-then-C flags shared by the history
// list and the table canvas.
#pragma once

#include <cstdint>
#include <string>

namespace chat {

struct ChatState {
  // The whisper prefix shown at the start of the chat box ("你对…说 ："),
  // empty when no whisper is being typed.
  std::string g_strWhisperPrefix;
  // Seat mask of the whisper target, 0 for none. It outlives a sent line:
  // only the prefix is cleared then.
  uint8_t g_nWhisperSeat = 0;
  // Enter may send; cleared for TimerChat's 800 ms after each Enter line.
  bool g_bChatReady = true;
  // Alt and C pressed one after the other with no other key between.
  bool altPressed = false;
  bool cPressed = false;
};

}  // namespace chat
