#include "server/engine/accounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/engine/wire.h"

namespace {

std::string TempPath() {
  char tmpl[] = "/tmp/tarnel-accounts-XXXXXX";
  int fd = mkstemp(tmpl);
  close(fd);
  unlink(tmpl);
  return tmpl;
}

TEST(ServerAccounts, FileHoldsOnlySaltedHashes) {
  const std::string path = TempPath();
  std::string error;
  ASSERT_TRUE(server::AppendAccount(path, "alice", "pw-alice", &error)) << error;
  ASSERT_TRUE(server::AppendAccount(path, "bob", "pw-alice", &error)) << error;
  EXPECT_FALSE(server::AppendAccount(path, "alice", "other", &error));
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("pw-alice"), std::string::npos);
  // The same password under two accounts gives two different hashes (salt).
  auto a = all.substr(all.find("alice:") + 6, all.find('\n') - 6);
  auto b = all.substr(all.find("bob:") + 4);
  EXPECT_NE(a, b.substr(0, b.find('\n')));

  auto accounts = server::Accounts::Load(path, &error);
  ASSERT_TRUE(accounts) << error;
  EXPECT_TRUE(accounts->Check("alice", "pw-alice"));
  EXPECT_FALSE(accounts->Check("alice", "pw-alicf"));
  EXPECT_FALSE(accounts->Check("alice", ""));
  EXPECT_FALSE(accounts->Check("carol", "pw-alice"));
  unlink(path.c_str());
}

// An unknown name is checked against a stored hash, so its refusal costs
// what the stored method costs (not the preferred method's, which may be far
// slower or faster than older entries of the list).
TEST(ServerAccounts, UnknownNameIsCheckedWithAStoredMethod) {
  server::Accounts empty;
  EXPECT_TRUE(server::VerifyPassword("x", empty.DecoyHash()));
  server::Accounts accounts;
  accounts.AddHash("des", "fzBdpwwAwQYtM");  // traditional DES of "pw"
  EXPECT_EQ(accounts.DecoyHash(), "fzBdpwwAwQYtM");
  EXPECT_TRUE(accounts.Check("des", "pw"));
  EXPECT_FALSE(accounts.Check("other", "pw"));  // the decoy's own password opens nothing
  EXPECT_FALSE(accounts.Check("other", "x"));
}

TEST(ServerAccounts, RefusesBadNamesAndLines) {
  std::string error;
  for (const char* name : {"", "with space", "colon:name", "seventeen-chars-x"})
    EXPECT_FALSE(server::ValidAccountName(name)) << name;
  const std::string path = TempPath();
  std::ofstream(path) << "alice:plaintext\n";
  EXPECT_FALSE(server::Accounts::Load(path, &error));
  unlink(path.c_str());
}

// --add-accounts: the whole list or nothing, each with its own generated
// password that the stored hash accepts.
TEST(ServerAccounts, ListIsAddedWholeOrNotAtAll) {
  const std::string path = TempPath();
  std::string error;
  ASSERT_TRUE(server::AppendAccount(path, "host", "pw-host", &error)) << error;
  std::vector<server::NewAccount> list;
  for (const char* name : {"ann", "ben", "cy"}) list.push_back({name, server::GeneratePassword()});
  const auto fileNow = [&] {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = fileNow();
  // A taken name, a name twice, a bad name: nothing is written.
  for (const char* bad : {"host", "ann", "b c"}) {
    auto withBad = list;
    withBad.push_back({bad, "some-password"});
    EXPECT_FALSE(server::AppendAccounts(path, withBad, &error)) << bad;
    EXPECT_EQ(fileNow(), before) << bad;
  }
  ASSERT_TRUE(server::AppendAccounts(path, list, &error)) << error;
  auto accounts = server::Accounts::Load(path, &error);
  ASSERT_TRUE(accounts) << error;
  EXPECT_EQ(accounts->size(), 4u);
  for (const auto& a : list) {
    EXPECT_TRUE(accounts->Check(a.name, a.password)) << a.name;
    EXPECT_EQ(fileNow().find(a.password), std::string::npos);
  }
  EXPECT_TRUE(accounts->Check("host", "pw-host"));
  unlink(path.c_str());
}

TEST(ServerAccounts, GeneratedPasswordsUseTheWholeUnambiguousAlphabet) {
  const std::string alphabet = "23456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
  std::set<std::string> seen;
  std::map<char, int> count;
  for (int i = 0; i < 2000; ++i) {
    const std::string p = server::GeneratePassword();
    ASSERT_EQ(p.size(), 16u);
    EXPECT_TRUE(server::ValidPassword(p));
    for (char c : p) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << p;
      ++count[c];
    }
    EXPECT_TRUE(seen.insert(p).second) << p;
  }
  // 32000 draws over 57 characters, about 561 each. Chi-square over 56
  // degrees of freedom is about 56 +- 11 when every character is equally
  // likely; a plain byte modulo 57 (28 characters a quarter likelier than
  // the rest) gives about 400, a character left out far more.
  ASSERT_EQ(count.size(), alphabet.size());
  const double expected = 2000.0 * 16 / static_cast<double>(alphabet.size());
  double chi2 = 0;
  for (const auto& [c, n] : count) chi2 += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi2, 120.0);
}

TEST(ServerWire, GbkAndLevelTitles) {
  EXPECT_EQ(server::LevelTitle(1), "第一级");
  EXPECT_EQ(server::LevelTitle(10), "第十级");
  EXPECT_EQ(server::LevelTitle(21), "第二十一级");
  EXPECT_EQ(server::LevelTitle(40), "第四十级");
  EXPECT_EQ(server::ToGbk("第"), "\xB5\xDA");
  EXPECT_EQ(server::FromGbk(server::ToGbk("机器人1")), "机器人1");
}

// Text GBK cannot hold, or broken bytes (an operator's notice, a name): one
// '?' for each offending character, and the text around it kept whole.
TEST(ServerWire, EachUnconvertibleOrBrokenCharacterBecomesOneMark) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case toGbk[] = {
      {"a\xF0\x9F\x98\x80" "b", "a?b"},  // a character GBK has not
      {"\xE4" "AB", "?AB"},                // a lead byte cut short by plain letters
      {"\xC3(", "?("},
      {"x\xFFy", "x?y"},                   // never a UTF-8 byte
      {"ok\xE4\xB8", "ok?"},                // cut short by the end of the text
      {"\x80\x80z", "??z"},                // stray continuation bytes, one mark each
      {"\xE7\xAC\xAC\xF0\x9F\x98\x80", "\xB5\xDA?"},
  };
  for (const Case& c : toGbk) EXPECT_EQ(server::ToGbk(c.in), c.out) << c.in;
  const Case fromGbk[] = {{"\xFF" "A", "?A"}, {"A\x81", "A?"}, {"\xB5\xDA\xFF", "第?"}};
  for (const Case& c : fromGbk) EXPECT_EQ(server::FromGbk(c.in), c.out) << c.in;
}

}  // namespace
