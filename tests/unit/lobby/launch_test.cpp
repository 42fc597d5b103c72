#include "lobby/link/launch.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Args(std::initializer_list<const char*> a) {
  return {a.begin(), a.end()};
}

TEST(LobbyLaunch, BuildsTheFifteenFieldsInOrder) {
  std::string error;
  auto o =
      lobby::ParseOptions(Args({"--caption", "Quillmere", "--server", "127.0.0.1:4000", "--user", "alice",
                                "--password", "pw", "--room", "新手房", "--", "./tarnel", "-v"}),
                          &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(lobby::CommandLine(*o), "alice$pw$127.0.0.1$4000$新手房$0$$0$$$0$Quillmere$Tarnel - 新手房$0$0$");
  EXPECT_EQ(lobby::LaunchFields(*o).size(), 15u);
  EXPECT_EQ(o->client, (std::vector<std::string>{"./tarnel", "-v"}));
  EXPECT_EQ(lobby::CaptionTheTableFinds(*o), "Quillmere");
  EXPECT_EQ(lobby::CommandLineForLog(*o).find("$pw$"), std::string::npos);

  o = lobby::ParseOptions(Args({"--caption", "Hall X", "--server", "h:1", "--user", "u", "--password", "p",
                                "--hall", "--proxy", "socks5://pu:pp@proxy.local:1081", "--", "c"}),
                          &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(lobby::CommandLine(*o), "u$p$h$1$Tarnel$5$proxy.local$1081$pu$pp$1$Hall X$Tarnel - Tarnel$0$0$");
  EXPECT_EQ(lobby::CaptionTheTableFinds(*o), "Hall X");
  EXPECT_EQ(lobby::CommandLineForLog(*o).find("pp"), std::string::npos);

  // --props turns on the prop switch, field 14.
  o = lobby::ParseOptions(Args({"--caption", "Q", "--server", "h:1", "--user", "u", "--password", "p", "--props",
                                "--", "c"}),
                          &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(lobby::LaunchFields(*o)[13], "1");
  EXPECT_EQ(lobby::LaunchFields(*o)[14], "0");
}

TEST(LobbyLaunch, RefusesBadOptions) {
  const std::vector<std::vector<std::string>> bad = {
      Args({"--server", "h:1", "--user", "u", "--password", "p", "--", "c"}),                    // no caption
      Args({"--caption", "C", "--user", "u", "--password", "p", "--", "c"}),                     // no server
      Args({"--caption", "C", "--server", "h:0", "--user", "u", "--password", "p", "--", "c"}),  // port 0
      Args({"--caption", "C", "--server", "h", "--user", "u", "--password", "p", "--", "c"}),    // no port
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p"}),             // no client
      Args(
          {"--caption", "C", "--server", "h:1", "--user", "a$b", "--password", "p", "--", "c"}),  // separator
      Args(
          {"--caption", "C", "--server", "h:1", "--user", "seventeen-letters", "--password", "p", "--", "c"}),
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--proxy", "http://x:1",
            "--", "c"}),
      Args(
          {"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--bogus", "x", "--", "c"}),
      // The proxy's fields go into the launch line too: a separator in any
      // of them would add fields of its own.
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--proxy",
            "socks5://pu:pa$1$x@px:1080", "--", "c"}),
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--proxy",
            "socks5://p$u:pw@px:1080", "--", "c"}),
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--proxy", "socks5://p$x:1080",
            "--", "c"}),
  };
  std::vector<std::vector<std::string>> tooLong = {
      // SOCKS5 carries the proxy user and password in at most 255 bytes each.
      Args({"--caption", "C", "--server", "h:1", "--user", "u", "--password", "p", "--proxy", "", "--", "c"})};
  tooLong.push_back(tooLong[0]);
  tooLong[0][9] = "socks5://" + std::string(256, 'u') + ":pw@px:1080";
  tooLong[1][9] = "socks5://pu:" + std::string(256, 'p') + "@px:1080";
  for (const auto& a : tooLong) {
    std::string error;
    EXPECT_FALSE(lobby::ParseOptions(a, &error));
    EXPECT_NE(error.find("255"), std::string::npos) << error;
  }
  for (const auto& a : bad) {
    std::string error;
    EXPECT_FALSE(lobby::ParseOptions(a, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(LobbyLaunch, ProxyAddresses) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* user;
    const char* pass;
  } cases[] = {
      {"socks5://proxy:1080", true, "proxy", 1080, "", ""},
      {"socks5://proxy", true, "proxy", 1080, "", ""},
      {"socks5://me:secret@10.0.0.1:9050", true, "10.0.0.1", 9050, "me", "secret"},
      {"socks5://me@10.0.0.1:9050", true, "10.0.0.1", 9050, "me", ""},
      {"socks5://:70000", false, "", 0, "", ""},
      {"socks5://", false, "", 0, "", ""},
      {"socks4://proxy:1080", false, "", 0, "", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto p = lobby::ParseProxy(c.url, &error);
    ASSERT_EQ(p.has_value(), c.ok) << c.url;
    if (!p) continue;
    EXPECT_EQ(p->host, c.host);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->user, c.user);
    EXPECT_EQ(p->password, c.pass);
  }
}

TEST(LobbyLaunch, AnswersTheTable) {
  EXPECT_EQ(lobby::AnswerTo(lobby::kQueryBusy), lobby::kInGame);
  for (uint32_t m : {22u, 274u, 1024u, 1125u, 1126u}) EXPECT_EQ(lobby::AnswerTo(m), 0u);
  EXPECT_FALSE(lobby::Describe(274, 0xF120).empty());
}

}  // namespace
