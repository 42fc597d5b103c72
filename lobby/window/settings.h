// What the lobby window remembers between runs: the last server, account
// and proxy, in $XDG_CONFIG_HOME/tarnel/lobby.ini (~/.config/tarnel without
// it). Never a password: not the account's, and not the proxy's either (the
// proxy line is kept without it).
#pragma once

#include <string>
#include <string_view>

namespace lobby {

struct Remembered {
  std::string server;   // host:port
  std::string account;
  std::string proxy;    // socks5://[user@]host:port
  bool operator==(const Remembered&) const = default;
};

// $XDG_CONFIG_HOME/tarnel/lobby.ini when XDG_CONFIG_HOME is an absolute
// path, else $HOME/.config/tarnel/lobby.ini; "" without either.
std::string RememberedFile();

// Empty fields for a missing file.
Remembered LoadRemembered(const std::string& file);
// Creates the folder (mode 0700) and the file (mode 0600) when missing.
bool SaveRemembered(const std::string& file, const Remembered& r, std::string* error = nullptr);

// "socks5://user:secret@host:1080" without the password:
// "socks5://user@host:1080". Anything without credentials is kept as it is.
std::string ProxyWithoutPassword(std::string_view url);

}  // namespace lobby
