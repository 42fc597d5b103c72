// File-system names: the program folder and where its files are, the
// system's "\" paths, names taken from outside, and the per-user folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder holding the executable (from /proc/self/exe), without a
// trailing "/".
std::string ProgramFolder();

// True when something exists at `path` (a file, a folder, a link that
// leads somewhere).
bool PathExists(const std::string& path);

// Where the table's files are. In the build tree they are where the table
// has always kept them: everything in the program folder, the sounds in
// common/ beside it, the plug-in in plugin/tools/, and the records file
// written there too. An installed tree keeps the programs in a system folder
// no user can write, so it splits them: the shipped files and sounds under
// <prefix>/share/tarnel, the plug-in under <prefix>/lib/tarnel/plugin (both
// found relative to the program folder, so the tree may be moved), the
// records in the user's data folder and the user's settings over the shipped
// ones.
struct ProgramFiles {
  std::string program;  // the executable's folder
  std::string shipped;  // tarnel.ini, chat.txt, rule.ini (read only)
  std::string common;   // the sound set: music/, pk/, voices/, qevra/
  std::string plugin;   // PropDll.so and the pictures it names
  // Where the table writes its records file; "" when it may write nowhere.
  std::string data;
  // A settings file whose keys override the shipped tarnel.ini one by one;
  // "" for none.
  std::string userSettings;
  bool installed = false;

  // The build tree's layout with everything in `folder`.
  static ProgramFiles BesideProgram(const std::string& folder);
  // The installed layout of a program in `folder`, the user's files in
  // `userData` and `userSettings`.
  static ProgramFiles Installed(const std::string& folder, const std::string& userData,
                                const std::string& userSettings);
  // The layout of the program in `folder`: installed when the shipped
  // settings file is where an installed tree keeps it, else the build
  // tree's. An installed program's data folder is made (0700) here; when
  // that fails `data` is "" and *error says why. The choice never depends on
  // whether the program folder can be written: root running an installed
  // program still writes into its own data folder, never under the prefix.
  static ProgramFiles Locate(const std::string& folder, std::string* error = nullptr);

  std::string SettingsFile() const;  // the shipped tarnel.ini
  std::string PluginFile() const;    // PropDll.so
  // A value of the settings: the user's file's when it has the key (even
  // empty), else the shipped file's; "" when neither has it.
  std::string Setting(const std::string& section, const std::string& key) const;
  // A sound the table names relative to its program folder, in the system's
  // form ("\..\common\pk\sys110.wav"): the file in this tree.
  std::string Sound(std::string_view relPath) const;
};

// The user's data folder for the table: $XDG_DATA_HOME/tarnel when that is
// an absolute path, else ~/.local/share/tarnel ("" without a home folder).
std::string UserDataFolder();
// The user's settings file: $XDG_CONFIG_HOME/tarnel/tarnel.ini when that is
// absolute, else ~/.config/tarnel/tarnel.ini ("" without a home folder).
std::string UserSettingsFile();

// Makes `folder` and any missing parent, each new one with mode 0700 (what
// the base-directory rules ask for). An existing folder is kept as it is
// when it is a directory of this user; anything else is refused (false, the
// reason in *error).
bool EnsureUserFolder(const std::string& folder, std::string* error = nullptr);

// Paths in the system's texts use "\" as separator; every "\" becomes "/".
std::string MapSeparators(std::string_view path);

// A name from the server or a file may become a path component only when it
// consists of [0-9A-Za-z_] (after surrounding blanks and zero bytes are
// removed); anything else is rejected and the file is skipped.
std::optional<std::string> SafeName(std::string_view name);

// $XDG_RUNTIME_DIR/quillmere when XDG_RUNTIME_DIR is set and absolute, else
// /tmp/quillmere-<uid>.
std::string UserRuntimeFolder();

// Makes sure `folder` is a private directory: creates it with mode 0700 when
// missing; refuses (false, reason in *error) a symlink, a non-directory, one
// owned by another user, or one open to group or others.
bool EnsurePrivateFolder(const std::string& folder, std::string* error = nullptr);

}  // namespace platform
