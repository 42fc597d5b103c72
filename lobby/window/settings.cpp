#include "lobby/window/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ini.h"

namespace lobby {

namespace {

constexpr const char* kSection = "Lobby";

bool MakeFolders(const std::string& path, std::string* error) {
  // Every missing folder on the way, private: the file names the servers
  // and the account a person plays with.
  for (size_t at = 1; at != std::string::npos;) {
    at = path.find('/', at + 1);
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RememberedFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/tarnel/lobby.ini";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/tarnel/lobby.ini";
  return {};
}

Remembered LoadRemembered(const std::string& file) {
  Remembered r;
  if (file.empty()) return r;
  platform::classIniFile ini;
  ini.INIFileName = file;
  platform::IniSnapshot snapshot(ini);
  r.server = snapshot.GetIniKey(kSection, "Server");
  r.account = snapshot.GetIniKey(kSection, "Account");
  // A file written by hand may hold a proxy password: it is not shown.
  r.proxy = ProxyWithoutPassword(snapshot.GetIniKey(kSection, "Proxy"));
  return r;
}

bool SaveRemembered(const std::string& file, const Remembered& r, std::string* error) {
  if (file.empty()) {
    if (error) *error = "neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(file.substr(0, slash), error)) return false;
  // The file keeps the mode it is created with on every rewrite.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = file + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  platform::classIniFile ini;
  ini.INIFileName = file;
  if (!ini.WriteIniKeys(kSection, {{"Server", r.server},
                                   {"Account", r.account},
                                   {"Proxy", ProxyWithoutPassword(r.proxy)}})) {
    if (error) *error = file + ": cannot write";
    return false;
  }
  return true;
}

std::string ProxyWithoutPassword(std::string_view url) {
  const size_t scheme = url.find("://");
  const size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t at = url.rfind('@');
  if (at == std::string_view::npos || at < from) return std::string(url);
  const size_t colon = url.find(':', from);
  if (colon == std::string_view::npos || colon > at) return std::string(url);
  return std::string(url.substr(0, colon)) + std::string(url.substr(at));
}

}  // namespace lobby
