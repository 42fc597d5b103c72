#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

namespace {

// The value buffer of the profile read: 1024 characters, so at most 1023
// bytes of value and the terminating zero.
constexpr size_t kValueBuffer = 1024;

struct Doc {
  std::vector<std::string> lines;  // GBK bytes, without line ends
  std::string eol = "\n";
  bool exists = false;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare without regard to ASCII case. They are compared in UTF-8,
// where no byte of a multi-byte character looks like a letter (in GBK a
// trail byte can).
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The section a "[name]" line opens, in UTF-8; nullopt for other lines.
// Decoded first because "]" can be the trail byte of a GBK character.
std::optional<std::string> SectionOf(const std::string& gbkLine) {
  // The first byte of a line is never a trail byte: most lines end here.
  std::string_view raw = TrimBlanks(gbkLine);
  if (raw.empty() || raw.front() != '[') return std::nullopt;
  std::string line = GbkToUtf8(gbkLine);
  std::string_view s = TrimBlanks(line);
  if (s.empty() || s.front() != '[') return std::nullopt;
  auto close = s.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(TrimBlanks(s.substr(1, close - 1)));
}

// For a "key=value" line: the key in UTF-8 and the raw GBK value. "=" is
// never a GBK trail byte, so the first one splits the line.
bool SplitKey(const std::string& gbkLine, std::string& key, std::string_view& value) {
  auto eq = gbkLine.find('=');
  if (eq == std::string::npos) return false;
  key = GbkToUtf8(TrimBlanks(std::string_view(gbkLine).substr(0, eq)));
  value = TrimBlanks(std::string_view(gbkLine).substr(eq + 1));
  return true;
}

Doc ParseDoc(std::string_view bytes);

Doc ReadDoc(const std::string& path, bool* readError) {
  Doc doc;
  *readError = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *readError = errno != ENOENT;
    return doc;
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *readError = true;
      break;
    }
  }
  close(fd);
  doc = ParseDoc(bytes);
  doc.exists = true;
  return doc;
}

Doc ParseDoc(std::string_view bytes) {
  Doc doc;
  if (bytes.find("\r\n") != std::string::npos) doc.eol = "\r\n";
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    size_t end = nl == std::string::npos ? bytes.size() : nl;
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return doc;
}

// Replaces the file as a whole: a reader sees the old file or the new one.
bool WriteDoc(const std::string& path, const Doc& doc) {
  std::string bytes;
  for (const auto& l : doc.lines) bytes += l + doc.eol;
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  mode_t mode = 0644;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  bool ok = done == bytes.size() && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

// A value (or name) must stay on its line: each line break becomes a blank.
std::string OneLine(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Index of the first header of `section`, or -1.
long FindSection(const Doc& doc, const std::string& section) {
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    auto s = SectionOf(doc.lines[i]);
    if (s && SameName(*s, section)) return static_cast<long>(i);
  }
  return -1;
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const Doc& doc, size_t header) {
  size_t i = header + 1;
  while (i < doc.lines.size() && !SectionOf(doc.lines[i])) ++i;
  return i;
}

long FindKey(const Doc& doc, size_t header, const std::string& key, std::string_view* value = nullptr) {
  size_t end = SectionEnd(doc, header);
  for (size_t i = header + 1; i < end; ++i) {
    std::string k;
    std::string_view v;
    if (SplitKey(doc.lines[i], k, v) && SameName(k, key)) {
      if (value) *value = v;
      return static_cast<long>(i);
    }
  }
  return -1;
}

std::string ValueIn(const Doc& doc, const std::string& section, const std::string& key);

}  // namespace

void classIniFile::SetIniPath(const std::string& folder, const std::string& file) {
  INIFileName = MakeIniPath(folder, file);
}

std::string classIniFile::MakeIniPath(const std::string& folder, const std::string& file) {
  std::string_view f = folder, n = file;
  while (!f.empty() && f.back() == '\\') f.remove_suffix(1);
  while (!n.empty() && n.front() == '\\') n.remove_prefix(1);
  return std::string(f) + "\\" + std::string(n);
}

std::string classIniFile::GetIniKey(const std::string& section, const std::string& key) const {
  bool readError = false;
  return ValueIn(ReadDoc(MapSeparators(INIFileName), &readError), section, key);
}

bool classIniFile::HasIniKey(const std::string& section, const std::string& key) const {
  bool readError = false;
  const Doc doc = ReadDoc(MapSeparators(INIFileName), &readError);
  const long header = FindSection(doc, section);
  return header >= 0 && FindKey(doc, static_cast<size_t>(header), key) >= 0;
}

struct IniSnapshot::Parsed {
  Doc doc;
};

IniSnapshot::IniSnapshot(const classIniFile& file) : parsed_(std::make_unique<Parsed>()) {
  bool readError = false;
  parsed_->doc = ReadDoc(MapSeparators(file.INIFileName), &readError);
}

IniSnapshot::~IniSnapshot() = default;

std::string IniSnapshot::GetIniKey(const std::string& section, const std::string& key) const {
  return ValueIn(parsed_->doc, section, key);
}

std::string IniValueInText(std::string_view gbkFile, const std::string& section, const std::string& key) {
  return ValueIn(ParseDoc(gbkFile), section, key);
}

namespace {

std::string ValueIn(const Doc& doc, const std::string& section, const std::string& key) {
  long header = FindSection(doc, section);
  if (header < 0) return "";
  std::string_view value;
  if (FindKey(doc, header, key, &value) < 0) return "";

  // The profile read fills a buffer of 1024 blanks with at most 1023 bytes
  // of value (never half a character) and a zero byte; the blanks around it
  // are trimmed and the zero bytes dropped.
  size_t n = 0;
  while (n < value.size()) {
    auto b = static_cast<uint8_t>(value[n]);
    size_t len = (b >= 0x81 && b <= 0xFE && n + 1 < value.size()) ? 2 : 1;
    if (n + len > kValueBuffer - 1) break;
    n += len;
  }
  std::string buffer(value.substr(0, n));
  buffer += '\0';
  buffer.resize(kValueBuffer, ' ');
  size_t first = buffer.find_first_not_of(' ');
  size_t last = buffer.find_last_not_of(' ');
  std::string trimmed = first == std::string::npos ? "" : buffer.substr(first, last - first + 1);
  std::string out;
  for (char c : trimmed) {
    if (c != '\0') out += c;
  }
  return GbkToUtf8(out);
}

}  // namespace

namespace {

// The key's line put into the document: replaced where the key is, else
// after the section's last non-blank line, else in a new section at the end.
void SetKey(Doc& doc, const std::string& section, const std::string& key, const std::string& value) {
  std::string sec = OneLine(section);
  std::string k = OneLine(key);
  std::string line = Utf8ToGbk(k) + "=" + Utf8ToGbk(OneLine(value));
  long header = FindSection(doc, sec);
  if (header < 0) {
    std::string head(1, '[');
    head.append(Utf8ToGbk(sec)).push_back(']');
    doc.lines.push_back(std::move(head));
    doc.lines.push_back(line);
  } else if (long at = FindKey(doc, header, k); at >= 0) {
    doc.lines[at] = line;
  } else {
    size_t end = SectionEnd(doc, header);
    while (end > static_cast<size_t>(header) + 1 && TrimBlanks(doc.lines[end - 1]).empty()) --end;
    doc.lines.insert(doc.lines.begin() + end, line);
  }
}

}  // namespace

bool classIniFile::WriteIniKey(const std::string& section, const std::string& key, const std::string& value) {
  std::string path = MapSeparators(INIFileName);
  bool readError = false;
  Doc doc = ReadDoc(path, &readError);
  if (readError) return false;  // never replace a file that could not be read
  SetKey(doc, section, key, value);
  return WriteDoc(path, doc);
}

bool classIniFile::WriteIniKeys(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string path = MapSeparators(INIFileName);
  bool readError = false;
  Doc doc = ReadDoc(path, &readError);
  if (readError) return false;
  for (const auto& [key, value] : keys) SetKey(doc, section, key, value);
  return WriteDoc(path, doc);
}

bool classIniFile::DelIniKey(const std::string& section, const std::string& key) {
  std::string path = MapSeparators(INIFileName);
  bool readError = false;
  Doc doc = ReadDoc(path, &readError);
  if (readError) return false;
  long header = FindSection(doc, section);
  if (header < 0) return true;
  long at = FindKey(doc, header, key);
  if (at < 0) return true;
  doc.lines.erase(doc.lines.begin() + at);
  return WriteDoc(path, doc);
}

bool classIniFile::DelIniSec(const std::string& section) {
  std::string path = MapSeparators(INIFileName);
  bool readError = false;
  Doc doc = ReadDoc(path, &readError);
  if (readError) return false;
  long header = FindSection(doc, section);
  if (header < 0) return true;
  size_t end = SectionEnd(doc, header);
  doc.lines.erase(doc.lines.begin() + header, doc.lines.begin() + end);
  return WriteDoc(path, doc);
}

}  // namespace platform
