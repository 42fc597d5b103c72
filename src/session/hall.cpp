/*
 * Finds the lobby window by its caption on every call and sends or posts window messages to it.
 */
#include "session/hall.h"

#include "platform/end_program.h"

namespace session {

namespace {
// True for an empty caption or one made only of spaces and tabs.
bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

void SysCommandToHall(Client& c, uint32_t command) {
  if (Blank(c.g_strHallTitle)) return;
  // A named lobby that has gone ends the program before any command is sent.
  if (!c.lobby.WindowExists(c.g_strHallTitle)) platform::EndProgram(0);
  c.lobby.Send(c.g_strHallTitle, platform::WM_SYSCOMMAND, command, 0);
}
}  // namespace

bool HallExists(Client& c) {
  return c.lobby.WindowExists(c.g_strHallTitle);
}

void RestoreHall(Client& c) {
  SysCommandToHall(c, platform::SC_RESTORE);
}

void MinimizeHall(Client& c) {
  SysCommandToHall(c, platform::SC_MINIMIZE);
}

void PostToHall(Client& c, uint32_t code) {
  if (c.lobby.WindowExists(c.g_strHallTitle)) c.lobby.Post(c.g_strHallTitle, code, 0, 0);
}

}  // namespace session
