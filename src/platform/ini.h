// The INI file object of the records file and the quick-reply list, with the
// platform's private-profile semantics: "[section]" and "key=value" lines,
// section and key names matched without regard to case, values kept as
// written, the file in GBK (this interface in UTF-8), CRLF or LF line ends
// read alike. Every change rewrites the file through a temporary file and a
// rename, so a reader never sees half a file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class classIniFile {
 public:
  // The full path of the file, as the system writes it ("\" separators are
  // mapped to "/" when the file is opened).
  std::string INIFileName;

  // INIFileName = MakeIniPath(folder, file).
  void SetIniPath(const std::string& folder, const std::string& file);
  // Every trailing "\" removed from the folder and every leading "\" from
  // the file name, joined by one "\".
  static std::string MakeIniPath(const std::string& folder, const std::string& file);

  // Writes value under key in section. A line break in the value (or in the
  // names) is replaced by a blank so that it cannot start a key or a
  // section. false when the file could not be written.
  bool WriteIniKey(const std::string& section, const std::string& key, const std::string& value);
  // The same file as WriteIniKey called for each pair in order, written
  // with one rewrite of the file instead of one per key (the settlement's
  // records are about a hundred keys).
  bool WriteIniKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys);
  // The value, at most 1023 bytes in GBK (never half a character), blanks
  // trimmed at both ends, zero bytes dropped. "" for a missing file, section
  // or key.
  std::string GetIniKey(const std::string& section, const std::string& key) const;
  // Whether the file has the key (in the section GetIniKey reads), even
  // with an empty value.
  bool HasIniKey(const std::string& section, const std::string& key) const;
  // Removes the key; false only when the file could not be rewritten.
  bool DelIniKey(const std::string& section, const std::string& key);
  // Removes the section with all its keys.
  bool DelIniSec(const std::string& section);
};

// The file read and parsed once, for a reader that looks up many keys of it
// together (one game of the records file is about a hundred keys; reading
// the whole file again for each made a long file's game slow to show). Gives
// what GetIniKey gives for a file that does not change meanwhile.
class IniSnapshot {
 public:
  explicit IniSnapshot(const classIniFile& file);
  ~IniSnapshot();
  IniSnapshot(const IniSnapshot&) = delete;
  IniSnapshot& operator=(const IniSnapshot&) = delete;
  std::string GetIniKey(const std::string& section, const std::string& key) const;

 private:
  struct Parsed;
  std::unique_ptr<Parsed> parsed_;
};

// GetIniKey on the bytes of a file held in memory.
std::string IniValueInText(std::string_view gbkFile, const std::string& section, const std::string& key);

}  // namespace platform
