/*
 * Works out where the program's files live and creates the per-user folders they need. Locate
 * chooses between two layouts. If a shipped settings file sits at the configured path relative to
 * the program folder, it picks the installed layout: shipped files next to the program tree,
 * records in the per-user data folder, and a user settings file in the config folder. Otherwise
 * every folder is the program folder. Setting reads the user file first, then the shipped one.
 * Further helpers derive folders from XDG variables or home, create folders with ownership checks,
 * and reduce names to a restricted character set.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ini.h"
#include "platform/plugin.h"

// The installed tree's folders relative to the programs' folder, from the
// install layout of the build (CMakeLists.txt); relative, so that the tree
// can be moved.
#ifndef TARNEL_SHIPPED_FROM_PROGRAM
#define TARNEL_SHIPPED_FROM_PROGRAM "../share/tarnel"
#endif
#ifndef TARNEL_PLUGIN_FROM_PROGRAM
#define TARNEL_PLUGIN_FROM_PROGRAM "../lib/tarnel/plugin"
#endif

namespace platform {

namespace {

constexpr const char* kSettingsName = "tarnel.ini";
constexpr const char* kPluginName = "PropDll.so";

// An absolute folder from the environment, else `fallback` below the home
// folder ($HOME when absolute, else the password database's).
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  // A variable that is unset, empty or relative is ignored.
  if (xdg && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  // With no usable home the result is empty, which callers take as "no folder".
  if (home.empty()) return "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // Trailing slashes are stripped, so "/home/a//" gives "/home/a/.local/share", and a home of "/"
  // gives "/.local/share" rather than "//.local/share".
  return (home == "/" ? "" : home) + "/" + fallback;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ProgramFiles ProgramFiles::BesideProgram(const std::string& folder) {
  ProgramFiles f;
  f.program = f.shipped = f.data = folder;
  f.common = folder + "/../common";
  std::string plugin = folder + "/" + kPropPluginRelPath;
  // Everything before the last slash, i.e. the folder that holds the plugin file.
  f.plugin = plugin.substr(0, plugin.rfind('/'));
  return f;
}

ProgramFiles ProgramFiles::Installed(const std::string& folder, const std::string& userData,
                                     const std::string& userSettings) {
  ProgramFiles f;
  f.program = folder;
  // The macro is pasted as a literal, so by default this is folder + "/../share/tarnel".
  f.shipped = folder + "/" TARNEL_SHIPPED_FROM_PROGRAM;
  f.common = f.shipped + "/common";
  f.plugin = folder + "/" TARNEL_PLUGIN_FROM_PROGRAM;
  f.data = userData;
  f.userSettings = userSettings;
  f.installed = true;
  return f;
}

ProgramFiles ProgramFiles::Locate(const std::string& folder, std::string* error) {
  // The installed tree is recognised only by its shipped settings file.
  if (!IsFile(folder + "/" TARNEL_SHIPPED_FROM_PROGRAM "/" + kSettingsName)) return BesideProgram(folder);
  std::string data = UserDataFolder();
  if (data.empty()) {
    if (error) *error = "no home folder for the records file";
  } else if (!EnsureUserFolder(data, error)) {
    data.clear();
  }
  return Installed(folder, data, UserSettingsFile());
}

std::string ProgramFiles::SettingsFile() const {
  return shipped + "/" + kSettingsName;
}

std::string ProgramFiles::PluginFile() const {
  return plugin + "/" + kPluginName;
}

std::string ProgramFiles::Setting(const std::string& section, const std::string& key) const {
  classIniFile file;
  // A key present in the user file overrides the shipped one.
  if (!userSettings.empty()) {
    file.INIFileName = userSettings;
    if (file.HasIniKey(section, key)) return file.GetIniKey(section, key);
  }
  if (shipped.empty()) return "";
  file.INIFileName = SettingsFile();
  return file.GetIniKey(section, key);
}

std::string ProgramFiles::Sound(std::string_view relPath) const {
  const std::string path = MapSeparators(relPath);
  constexpr std::string_view kCommon = "/../common/";
  // "/../common/a.wav" becomes common + "/a.wav", because the substring keeps the leading slash.
  // Other paths are appended to program as they are, so relPath should begin with a separator.
  if (path.compare(0, kCommon.size(), kCommon) == 0) return common + path.substr(kCommon.size() - 1);
  return program + path;
}

std::string UserDataFolder() {
  std::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
  return base.empty() ? "" : base + "/tarnel";
}

std::string UserSettingsFile() {
  std::string base = XdgFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? "" : base + "/tarnel/" + kSettingsName;
}

bool EnsureUserFolder(const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& path, const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  if (folder.empty() || folder[0] != '/') return fail(folder, "not an absolute path");
  // Each missing folder from the top down, 0700 like the last.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // EEXIST is tolerated, so folders that already exist keep whatever mode they have.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail(part, std::strerror(errno));
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return fail(folder, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail(folder, "not a directory");
  // Only type and owner are checked here; unlike EnsurePrivateFolder, the mode is not.
  if (st.st_uid != getuid()) return fail(folder, "owned by another user");
  return true;
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink does not terminate the buffer, so n is used as the length; a failure or an empty
  // result falls back to ".".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program at the root gives "/" rather than an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string MapSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::optional<std::string> SafeName(std::string_view name) {
  auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  // After trimming, the name must be 1 to 255 characters of letters, digits and underscore, so no
  // separators or dots can get through.
  if (name.empty() || name.size() > 255) return std::nullopt;
  for (char c : name) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!ok) return std::nullopt;
  }
  return std::string(name);
}

std::string UserRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillmere";
  // Without an absolute runtime folder, the fallback is a folder under /tmp named by uid.
  return "/tmp/quillmere-" + std::to_string(getuid());
}

bool EnsurePrivateFolder(const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = folder + ": " + why;
    return false;
  };
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  struct stat st {};
  // lstat makes a symlink at this path fail the directory check instead of being followed.
  if (lstat(folder.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a directory");
  if (st.st_uid != getuid()) return fail("owned by another user");
  // Any permission bit for group or others refuses the folder.
  if (st.st_mode & 077) return fail("open to group or others");
  return true;
}

}  // namespace platform
