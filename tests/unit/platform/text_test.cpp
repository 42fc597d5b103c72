#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Text, GbkToUtf8ConvertsAndReplacesWhatDoesNotMap) {
  struct Case {
    std::string gbk, utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\xC4\xE3\xBA\xC3", "你好"},
      {"\xA3\xAC", "，"},                 // full-width comma, a double-byte character
      {"\x80", "€"},                      // code page 936's single-byte euro sign
      {"a\x81\x20z", "a\xEF\xBF\xBD z"},  // lead byte with a bad trail: one byte lost
      {"\xFF"
       "b",
       "\xEF\xBF\xBD"
       "b"},                         // not a lead byte in 936
      {"ok\xC4", "ok\xEF\xBF\xBD"},  // cut off after the lead byte
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.gbk;
}

TEST(Text, Utf8ToGbkWritesTheDefaultCharacterForWhatGbkLacks) {
  struct Case {
    std::string utf8, gbk;
  } cases[] = {
      {"你好", "\xC4\xE3\xBA\xC3"},
      {"连接...", "\xC1\xAC\xBD\xD3..."},
      {"a😀b", "a?b"},  // outside GBK
      {"a\xE4\xBD"
       "b",
       "a?b"},  // a cut UTF-8 sequence
      {"\xC3", "?"},
      {"\xFF\xFE", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk("警告：Tarnel已经运行！")), "警告：Tarnel已经运行！");
}

TEST(Text, FieldsStopAtZeroOrTheFieldEnd) {
  std::vector<uint8_t> msg(32, 0);
  std::string nick =
      "\xC4\xE3\xBA\xC3"
      "A";  // 你好A
  std::copy(nick.begin(), nick.end(), msg.begin() + 4);
  EXPECT_EQ(ReadGbkField(msg, 4, 16), "你好A");
  EXPECT_EQ(ReadGbkField(msg, 4, 4), "你好");
  EXPECT_EQ(ReadGbkField(msg, 4, 3), "你\xEF\xBF\xBD");  // the field ends after a lead byte
  EXPECT_EQ(ReadByteField(msg, 4, 16), nick);
  EXPECT_EQ(ReadByteField(msg, 4, 2), "\xC4\xE3");
  EXPECT_EQ(ReadByteField(msg, 30, 16), "");  // cut to the message
  EXPECT_EQ(ReadGbkField(msg, 40, 16), "");

  // A trail byte may look like ASCII ("]" here) and still belongs to its lead.
  auto pair =
      Bytes(std::string("\x81\x5D"
                        "x\0yz",
                        6));
  EXPECT_EQ(ReadGbkField(pair, 0, 6), GbkToUtf8("\x81\x5D") + "x");
  // A lead byte followed by the terminating zero ends the text.
  auto lead0 = Bytes(std::string("ab\xC4\0\xE3", 5));
  EXPECT_EQ(ReadGbkField(lead0, 0, 5), "ab\xEF\xBF\xBD");
}

TEST(Text, WriteGbkFieldNeverSplitsACharacterAndZeroFills) {
  std::vector<uint8_t> field(5, 0xEE);
  EXPECT_EQ(WriteGbkField(field, "a你好"), 5u);  // exactly fills the field
  EXPECT_EQ(field, Bytes("a\xC4\xE3\xBA\xC3"));
  std::vector<uint8_t> small(4, 0xEE);
  EXPECT_EQ(WriteGbkField(small, "ab你好"), 4u);
  EXPECT_EQ(small, Bytes("ab\xC4\xE3"));
  std::vector<uint8_t> odd(4, 0xEE);
  EXPECT_EQ(WriteGbkField(odd, "a你好"), 3u);
  EXPECT_EQ(odd, Bytes(std::string("a\xC4\xE3\0", 4)));
  std::vector<uint8_t> raw(4, 0xEE);
  EXPECT_EQ(WriteByteField(raw, "xy"), 2u);
  EXPECT_EQ(raw, Bytes(std::string("xy\0\0", 4)));
}

TEST(Text, DisplayWidthCountsTwoForDoubleByteCharacters) {
  struct Case {
    std::string text;
    int width, chars;
  } cases[] = {
      {"", 0, 0},     {"abc", 3, 3}, {"你好", 4, 2},
      {"a你b", 4, 3}, {"€", 1, 1},  // single byte in code page 936
      {"😀", 1, 1},                  // not in GBK: shown as "?", one column
      {"，。", 4, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
    EXPECT_EQ(CharCount(c.text), c.chars) << c.text;
  }
  EXPECT_EQ(FirstChars("你好abc", 3), "你好a");
  EXPECT_EQ(FirstChars("ab", 5), "ab");
}

}  // namespace
}  // namespace platform
