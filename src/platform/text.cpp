/*
 * Converts text between the GBK code page and UTF-8 through a per-thread iconv descriptor for each
 * direction. A sequence that will not convert becomes U+FFFD toward UTF-8 or '?' toward GBK, and
 * conversion resumes after it. On top of that it reads and writes fixed-size, NUL-padded message
 * fields without splitting a double-byte pair, and measures strings by GBK column width or UTF-8
 * character count.
 */
#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Code page 936 rather than plain GBK: 0x80 is the euro sign there, as in
// the system's ANSI code page.
constexpr const char* kGbk = "CP936";
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as possible; returns when the input is used up or at a
  // byte sequence that does not convert (*bad set) or is cut off (*cut set).
  size_t Run(const char*& in, size_t& inLeft, std::string& out) {
    char buf[512];
    size_t converted = 0;
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      size_t r = iconv(cd_, const_cast<char**>(&in), &inLeft, &o, &oLeft);
      out.append(buf, o - buf);
      if (r != static_cast<size_t>(-1)) break;
      // E2BIG only means buf filled; its bytes are already appended, so conversion goes on with an
      // empty buffer.
      if (errno == E2BIG) continue;
      last_ = errno;
      return converted;
    }
    last_ = 0;
    return converted;
  }
  int LastError() const { return last_; }
  // Null arguments return the descriptor to its initial state, so nothing from a failed run
  // carries into the next.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
  int last_ = 0;
};

Converter& ToUtf8() {
  // Each thread gets its own descriptor, whose conversion state must not be shared; it opens on
  // first use.
  thread_local Converter c(kUtf8, kGbk);
  return c;
}

Converter& ToGbk() {
  thread_local Converter c(kGbk, kUtf8);
  return c;
}

bool IsGbkLead(uint8_t b) {
  return b >= 0x81 && b <= 0xFE;
}
bool IsGbkTrail(uint8_t b) {
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Length of the UTF-8 sequence starting with `b` (1 for a stray byte).
size_t Utf8SeqLen(uint8_t b) {
  // Bytes 0x80 to 0xBF are continuation bytes and 0xF8 upward start no valid sequence; both count
  // as one.
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF8) return 4;
  return 1;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  Converter& c = ToUtf8();
  if (!c.Ok()) {
    // Without a converter keep ASCII and mark the rest.
    for (unsigned char ch : gbk) out += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : kReplacement;
    return out;
  }
  c.Reset();
  const char* in = gbk.data();
  size_t left = gbk.size();
  while (left > 0) {
    c.Run(in, left, out);
    if (left == 0) break;
    out += kReplacement;
    auto b0 = static_cast<uint8_t>(in[0]);
    // A well-formed pair that maps to nothing is one character; anything
    // else loses one byte and conversion resumes at the next.
    size_t skip = (left >= 2 && IsGbkLead(b0) && IsGbkTrail(static_cast<uint8_t>(in[1]))) ? 2 : 1;
    // EINVAL means the input ends inside a sequence; all that is left is dropped under the one
    // replacement already added.
    if (c.LastError() == EINVAL) skip = left;  // cut off at the end
    in += skip;
    left -= skip;
    c.Reset();
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Converter& c = ToGbk();
  if (!c.Ok()) {
    for (unsigned char ch : utf8) {
      if (ch < 0x80)
        out += static_cast<char>(ch);
      else if ((ch & 0xC0) != 0x80)
        out += '?';
    }
    return out;
  }
  c.Reset();
  const char* in = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    c.Run(in, left, out);
    if (left == 0) break;
    // Not in the code page, or not UTF-8: the default character.
    out += '?';
    // Skips the sequence the lead byte announces but stops at the first non-continuation byte, so
    // a three-byte lead, one continuation byte, then 'A' loses two bytes and 'A' still converts.
    size_t skip = std::min(left, Utf8SeqLen(static_cast<uint8_t>(in[0])));
    if (skip > 1) {
      for (size_t i = 1; i < skip; ++i) {
        if ((static_cast<uint8_t>(in[i]) & 0xC0) != 0x80) {
          skip = i;
          break;
        }
      }
    }
    in += skip;
    left -= skip;
    c.Reset();
  }
  return out;
}

namespace {

// An offset past the end gives an empty span; a size running past the end is shortened.
std::span<const uint8_t> Field(std::span<const uint8_t> msg, size_t offset, size_t size) {
  if (offset >= msg.size()) return {};
  return msg.subspan(offset, std::min(size, msg.size() - offset));
}

}  // namespace

std::string ReadByteField(std::span<const uint8_t> msg, size_t offset, size_t size) {
  auto f = Field(msg, offset, size);
  auto end = std::find(f.begin(), f.end(), uint8_t{0});
  return std::string(f.begin(), end);
}

std::string ReadGbkField(std::span<const uint8_t> msg, size_t offset, size_t size) {
  auto f = Field(msg, offset, size);
  std::string bytes;
  bool brokenPair = false;
  for (size_t i = 0; i < f.size(); ++i) {
    uint8_t b = f[i];
    if (b == 0) break;
    // Lead and trail are copied as a pair, so a trail byte that is itself in the lead range is not
    // taken as a new character. A lead byte at the field's end or before a NUL ends the text, with
    // one U+FFFD added.
    if (IsGbkLead(b)) {
      if (i + 1 >= f.size() || f[i + 1] == 0) {
        brokenPair = true;
        break;
      }
      bytes += static_cast<char>(b);
      bytes += static_cast<char>(f[++i]);
      continue;
    }
    bytes += static_cast<char>(b);
  }
  std::string out = GbkToUtf8(bytes);
  if (brokenPair) out += kReplacement;
  return out;
}

size_t WriteGbkField(std::span<uint8_t> field, std::string_view utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  size_t n = 0;
  while (n < gbk.size()) {
    // Only whole characters are copied: in a 5-byte field, 'AB' plus two pairs gives n of 2, then
    // 4, and the second pair (to 6) is left out. A field filled exactly gets no NUL.
    size_t len = (IsGbkLead(static_cast<uint8_t>(gbk[n])) && n + 1 < gbk.size()) ? 2 : 1;
    if (n + len > field.size()) break;
    n += len;
  }
  std::copy_n(gbk.begin(), n, field.begin());
  std::fill(field.begin() + n, field.end(), uint8_t{0});
  return n;
}

// Raw bytes are cut at the field size, even inside a multi-byte character.
size_t WriteByteField(std::span<uint8_t> field, std::string_view bytes) {
  size_t n = std::min(bytes.size(), field.size());
  std::copy_n(bytes.begin(), n, field.begin());
  std::fill(field.begin() + n, field.end(), uint8_t{0});
  return n;
}

// A double-byte character counts 2 and anything else 1, so 'a' plus one Chinese character is 3; a
// character missing from the code page counts 1, as its '?'.
int DisplayWidth(std::string_view utf8) {
  // Plain ASCII needs no conversion.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return static_cast<int>(utf8.size());
  std::string gbk = Utf8ToGbk(utf8);
  int width = 0;
  for (size_t i = 0; i < gbk.size(); ++i) {
    if (IsGbkLead(static_cast<uint8_t>(gbk[i])) && i + 1 < gbk.size()) {
      ++i;
      width += 2;
    } else {
      width += 1;
    }
  }
  return width;
}

// A lead byte followed by fewer continuation bytes than it announces counts as one character
// covering only those bytes; each stray continuation byte counts as one.
int CharCount(std::string_view utf8) {
  int n = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t len = Utf8SeqLen(static_cast<uint8_t>(utf8[i]));
    size_t j = 1;
    while (j < len && i + j < utf8.size() && (static_cast<uint8_t>(utf8[i + j]) & 0xC0) == 0x80) ++j;
    i += j;
    ++n;
  }
  return n;
}

// Steps as CharCount does, so the cut never falls inside a sequence; n of 0 or less gives an empty
// string.
std::string FirstChars(std::string_view utf8, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < utf8.size(); ++k) {
    size_t len = Utf8SeqLen(static_cast<uint8_t>(utf8[i]));
    size_t j = 1;
    while (j < len && i + j < utf8.size() && (static_cast<uint8_t>(utf8[i + j]) & 0xC0) == 0x80) ++j;
    i += j;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace platform
