// The INI reader and the GBK readers take bytes from files and from the
// server. Whatever they are given: no crash, UTF-8 out, fields respected.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // Fields at a few offsets and sizes chosen by the input itself.
  size_t offset = size ? data[0] % 64 : 0;
  size_t width = size > 1 ? data[1] % 48 : 16;
  std::string gbkField = platform::ReadGbkField(bytes, offset, width);
  Check(ValidUtf8(gbkField));
  std::string byteField = platform::ReadByteField(bytes, offset, width);
  Check(byteField.size() <= width && byteField.find('\0') == std::string::npos);

  std::string utf8 = platform::GbkToUtf8(text);
  Check(ValidUtf8(utf8));
  std::string gbk = platform::Utf8ToGbk(text);
  Check(platform::DisplayWidth(text) >= 0);
  std::vector<uint8_t> field(width);
  Check(platform::WriteGbkField(field, text) <= width);
  Check(ValidUtf8(platform::GbkToUtf8(gbk)));

  // The INI reader on the whole input as a file, with names taken from it.
  std::string section = platform::ReadGbkField(bytes, 2, 6);
  std::string key = platform::ReadGbkField(bytes, 8, 6);
  std::string value = platform::IniValueInText(text, section, key);
  Check(ValidUtf8(value));
  Check(platform::Utf8ToGbk(value).size() <= 1023 * 3);
  Check(ValidUtf8(platform::IniValueInText(text, "s", "k")));
  return 0;
}
