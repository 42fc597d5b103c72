// The lobby stand-in's pure parts: its command line, the proxy address, the
// fifteen launch fields the table client is started with, and the lobby's
// answers to the table's window messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

struct Proxy {
  std::string host;
  int port = 1080;
  std::string user;
  std::string password;
};

struct Options {
  std::string caption;  // the lobby window's caption
  std::string host;     // game server
  int port = 0;
  std::string user;
  std::string password;
  bool hall = false;
  bool props = false;  // launch field 14: the table may use its prop plug-in
  std::string room = "Tarnel";
  std::optional<Proxy> proxy;
  std::vector<std::string> client;  // CLIENT and its own arguments
};

// Parses "socks5://[user:pass@]host:port" (port defaults to 1080).
std::optional<Proxy> ParseProxy(std::string_view url, std::string* error);

// Parses the program's arguments (without argv[0]); nullopt with a reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

// The table window's caption in hall mode, and the lobby caption the table
// will look for: the given caption in hall mode, "Quillmere" otherwise.
std::string TableCaption(const Options& o);
std::string CaptionTheTableFinds(const Options& o);

// The fifteen launch fields, in order:
//  1 account, 2 password, 3 server host, 4 server port, 5 room name,
//  6 proxy type (0 direct, 5 SOCKS5), 7 proxy host, 8 proxy port,
//  9 proxy user, 10 proxy password, 11 hall mode (1 or 0),
//  12 lobby caption, 13 table caption, 14 prop switch (0: no prop plug-in),
//  15 prop parameter.
std::vector<std::string> LaunchFields(const Options& o);
// The fields joined, each followed by "$": the client's one argument.
std::string CommandLine(const Options& o);
// The same with the password replaced by "***", for logs.
std::string CommandLineForLog(const Options& o);

// Window message numbers between the table and the lobby.
inline constexpr uint32_t kReconnectNow = 22;
inline constexpr uint32_t kQueryBusy = 771;
inline constexpr uint32_t kLeft = 1024;
inline constexpr uint32_t kInGame = 1125;
inline constexpr uint32_t kLoginPending = 1126;

// What the lobby posts back to the table for a message it received, if
// anything: a 771 from the table (its login was written or accepted) is
// answered with the query 1125 ("are you in a game?"); every other code is
// only noted. Returns 0 when nothing is posted.
uint32_t AnswerTo(uint32_t msg);

// What the lobby's state line says after a message from the table.
std::string Describe(uint32_t msg, uint32_t wParam);

}  // namespace lobby
