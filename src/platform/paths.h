// File-system names: the program folder, the system's "\" paths, names taken
// from outside, and the per-user runtime folder.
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
