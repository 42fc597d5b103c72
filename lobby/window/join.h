// The lobby window's pure parts: the join fields made into the table's
// launch options, and the words for why a table ended.
#pragma once

#include <optional>
#include <string>

#include "lobby/link/launch.h"

namespace lobby {

// The caption the table looks for when it is not in hall mode: the lobby
// window owns it.
inline constexpr const char* kLobbyCaption = "Quillmere";

struct JoinFields {
  std::string server;  // host:port
  std::string account;
  std::string password;
  std::string proxy;  // "" or socks5://[user[:pass]@]host:port
};

// The launch options for `table` (the table program), or nullopt with the
// reason for the window in *why (Chinese, then English on a second line).
std::optional<Options> JoinOptions(const JoinFields& f, const std::string& table, std::string* why);

// What the lobby saw of one table between its start and its end.
struct TableSeen {
  int queries = 0;                  // 771 from the table: its login was written (1), then accepted (2)
  bool refusalAfterLogin = false;   // a 22 after the login was written and before it was accepted
  bool unreachable = false;         // the lobby gave up waiting for the login and stopped it
  bool left = false;                // the player left the table; the lobby closed it
  bool serverGone = false;          // the practice server stopped; the lobby closed the table
  std::string server;               // host:port, for the words
};

// The table's exit statuses for a refused login (the table's seating
// handler ends with these).
inline constexpr int kExitLoginRefused = 3;  // wrong account or password
inline constexpr int kExitNoSeat = 4;        // already seated, or no free seat

// Why the table ended, for the status line (Chinese, then English on a
// second line). `status` is an exit status (128 + signal when killed).
std::string WhyTableEnded(const TableSeen& seen, int status);

}  // namespace lobby
