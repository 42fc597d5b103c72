/*
 * Tests chat::WrapLines at a width of 44 and chat::PushTicker. In the wrapping, a single-byte
 * character takes one column and a double-byte one two, each continuation line begins with a
 * blank, and text ends at the first NUL. A sweep over lengths checks that the wrapped lines join
 * back into the input. The ticker test checks that two lines fill before older text is pushed out.
 */
#include "chat/wrap.h"

#include <gtest/gtest.h>

#include "support/test_client.h"

namespace {

struct WrapCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Cycles the alphabet from `from`, so n = 28 gives "abc…zab"; neighbouring letters differ, so a
// character lost or doubled at a break shows up in the comparison.
std::string Letters(int n, char from = 'a') {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(from + i % 26);
  return s;
}

TEST(WrapLines, BreaksByDisplayColumns) {
  const std::string a60 = Letters(60);
  const std::string a150 = Letters(150);
  // 30 double-byte characters: the first line takes 23 (46 columns reach the
  // width on the 23rd), later lines 22 after their blank.
  std::string han;
  for (int i = 0; i < 30; ++i) han += "中";
  auto hanN = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "中";
    return s;
  };
  const std::vector<WrapCase> cases = {
      {"empty", "", {}},
      {"stops at NUL", std::string("ab\0cd", 5), {"ab"}},
      {"one short line", "hello", {"hello"}},
      {"60 single-byte: 45 then blank + 15", a60, {a60.substr(0, 45), " " + a60.substr(45)}},
      {"150 single-byte: 45, 43, 44, rest",
       a150,
       {a150.substr(0, 45), " " + a150.substr(45, 43), " " + a150.substr(88, 44), " " + a150.substr(132)}},
      {"30 double-byte", han, {hanN(23), " " + hanN(7)}},
      {"45 exactly fits one line", Letters(45), {Letters(45)}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(chat::WrapLines(tc.text, 44), tc.lines) << tc.name;
  }
}

// For each length from 1 to 199, dropping the leading blank of every continuation line and joining
// the rest must rebuild the input exactly.
TEST(WrapLines, LastLineAlwaysEndsWithTheLastCharacter) {
  for (int n = 1; n < 200; ++n) {
    auto lines = chat::WrapLines(Letters(n), 44);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().back(), Letters(n).back()) << n;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += i == 0 ? lines[i] : lines[i].substr(1);
    EXPECT_EQ(joined, Letters(n)) << n;
  }
}

TEST(Ticker, FillsBothLinesThenPushes) {
  testing_client::TestClient t;
  t.StartConnected();
  auto& c = t.c();
  c.MainForm.Sysmsg[0]->Clear();
  c.MainForm.Sysmsg[1]->Clear();
  chat::PushTicker(c, "one");
  EXPECT_EQ(c.MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"one"});
  EXPECT_TRUE(c.MainForm.Sysmsg[1]->Items().empty());
  chat::PushTicker(c, "two");
  chat::PushTicker(c, "three");
  EXPECT_EQ(c.MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"two"});
  EXPECT_EQ(c.MainForm.Sysmsg[1]->Items(), std::vector<std::string>{"three"});
}

}  // namespace
