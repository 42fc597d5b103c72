#include "results/records.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/paths.h"
#include "table/pictures.h"

namespace results {

using state::Client;

namespace {

constexpr const char* kRecordsFile = "\\info.qm";

platform::classIniFile RecordsFile(const Client& c) {
  platform::classIniFile ini;
  ini.INIFileName = RecordsFilePath(c);
  return ini;
}

// The whole-number value of a text read back from the file: blanks, an
// optional sign and the digits up to the first other character; a text
// without digits reads 0. Values beyond `limit` read as `limit`.
long long WholeNumber(const std::string& s, long long limit) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > limit) v = limit;
  }
  return negative ? -v : v;
}

}  // namespace

std::string RecordsFilePath(const Client& c) {
  if (c.services.files.data.empty()) return "";
  return platform::classIniFile::MakeIniPath(c.services.files.data, kRecordsFile);
}

std::string SectionName(int game) {
  return "juNum:" + std::to_string(game);
}
std::string NameKey(int i) {
  return "name( " + std::to_string(i) + " )";
}
std::string PicIndexKey(int i) {
  return "PicIndex( " + std::to_string(i) + " )";
}
std::string CountKey(int j) {
  return "count( " + std::to_string(j) + " )";
}
std::string LineKey(int j, int k) {
  return CountKey(j) + "( " + std::to_string(k) + " )";
}
std::string ForeColorKey(int k) {
  return CountKey(k) + " ForeColor";
}

namespace {

// A saved game as kept in memory: its values, each ended by a NUL, in the
// order the keys are written (a line of the file cannot hold a NUL
// either). The keys follow from the counts among the values.
std::string Pack(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out;
  for (const auto& [key, value] : keys) {
    out.append(value.c_str());
    out.push_back('\0');
  }
  out.shrink_to_fit();
  return out;
}

std::map<std::string, std::string> Unpack(const std::string& packed) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  auto next = [&](const std::string& key) -> const std::string& {
    const size_t end = std::min(packed.find('\0', at), packed.size());
    std::string& value = out[key] = packed.substr(std::min(at, end), end - std::min(at, end));
    at = end + 1;
    return value;
  };
  for (int i = 0; i < 4; ++i) {
    next(NameKey(i));
    next(PicIndexKey(i));
  }
  for (int j = 0; j < 8; ++j) {
    // The count as written, so the values after the list stay in step;
    // never past the end of what was kept.
    const long long count = WholeNumber(next(CountKey(j)), INT32_MAX);
    for (long long k = 0; k < count && at <= packed.size(); ++k) next(LineKey(j, static_cast<int>(k)));
  }
  for (int k = 0; k < 3; ++k) next(ForeColorKey(k));
  return out;
}

}  // namespace

bool SaveGameRecord(Client& c, int n) {
  if (RecordsFilePath(c).empty()) return false;
  platform::classIniFile ini = RecordsFile(c);
  const std::string section = SectionName(n);
  std::vector<std::pair<std::string, std::string>> keys;
  for (int i = 0; i < 4; ++i) {
    const ScoreHeadRecord& head = c.results.ScoreHead[i];
    keys.emplace_back(NameKey(i), head.name);
    keys.emplace_back(PicIndexKey(i), head.PicIndex ? std::to_string(*head.PicIndex) : "");
  }
  for (int j = 0; j < 8; ++j) {
    const platform::ui::ListBox& list = *c.Score.State[j];
    keys.emplace_back(CountKey(j), std::to_string(list.ListCount()));
    for (int k = 0; k < list.ListCount(); ++k) keys.emplace_back(LineKey(j, k), list.List(k));
  }
  // Only the first three colours are kept; State(3) keeps whatever colour
  // the window has when a game is shown again.
  for (int k = 0; k < 3; ++k)
    keys.emplace_back(ForeColorKey(k), std::to_string(c.Score.State[k]->ForeColor()));
  c.results.savedGames[n] = Pack(keys);
  // A file left behind by an earlier run may hold this game number already;
  // its lines must not outlive the new content. The keys then go in with one
  // rewrite of the file, not one per key.
  const bool cleared = ini.DelIniSec(section);
  return ini.WriteIniKeys(section, keys) && cleared;
}

void LoadGameRecord(Client& c, int n) {
  if (n == 0 || RecordsFilePath(c).empty()) return;
  const platform::IniSnapshot ini(RecordsFile(c));
  const std::string section = SectionName(n);
  // Every saved game has the count of State(0). Without it the file lost
  // the game (a directory or an unwritable folder in its place, a file
  // removed meanwhile): the copy kept in memory shows it instead of blank
  // names.
  const auto kept = c.results.savedGames.find(n);
  const bool fromMemory = kept != c.results.savedGames.end() && ini.GetIniKey(section, CountKey(0)).empty();
  const std::map<std::string, std::string> memory = fromMemory ? Unpack(kept->second) : decltype(memory){};
  auto get = [&](const std::string& key) -> std::string {
    if (!fromMemory) return ini.GetIniKey(section, key);
    const auto v = memory.find(key);
    return v == memory.end() ? "" : v->second;
  };
  for (int i = 0; i < 4; ++i) {
    c.Score.ID[i]->SetCaption(get(NameKey(i)));
    const std::string pic = get(PicIndexKey(i));
    // An index outside the avatar table leaves the picture as it is.
    if (!pic.empty())
      table::LoadPic(c, c.Score.Tou[i], table::AvatarId(static_cast<int>(WholeNumber(pic, 1000))));
  }
  for (int j = 0; j < 8; ++j) {
    const std::string countText = get(CountKey(j));
    if (countText.empty()) return;
    // A damaged count cannot make the list hold less than nothing or more
    // than a settlement ever writes.
    long long count = WholeNumber(countText, kMaxRecordLines);
    if (count < 0) count = 0;
    platform::ui::ListBox& list = *c.Score.State[j];
    while (list.ListCount() < count) list.AddItem(" ");
    while (list.ListCount() > count) list.RemoveItem(list.ListCount() - 1);
    for (int k = 0; k < count; ++k) {
      std::string line = get(LineKey(j, k));
      list.SetList(k, line.empty() ? " " : std::move(line));
    }
  }
  for (int k = 0; k < 3; ++k) {
    // A colour that is not a number, or no colour at all, reads as black.
    long long colour = WholeNumber(get(ForeColorKey(k)), 0x7FFFFFFF);
    if (colour < 0 || colour > 0xFFFFFF) colour = 0;
    c.Score.State[k]->SetForeColor(static_cast<platform::ui::Color>(colour));
  }
}

void DeleteGameRecords(Client& c) {
  c.results.savedGames.clear();
  const std::string path = RecordsFilePath(c);
  if (path.empty()) return;
  std::remove(platform::MapSeparators(path).c_str());
}

}  // namespace results
