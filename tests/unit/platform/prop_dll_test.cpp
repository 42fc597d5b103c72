// The project's own prop plug-in PropDll, loaded as the table loads it: the
// chest layout for each screen mode, the chest results of a type-46 message
// by display position, the items it queues and the bank's answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/plugin.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Chests(const std::array<uint64_t, 4>& amount, const std::array<uint8_t, 4>& grade,
                            uint8_t doubledSeat = 0xFF) {
  std::vector<uint8_t> m(272, 0);
  m[3] = 46;
  for (int s = 0; s < 4; ++s) {
    for (int b = 0; b < 8; ++b) m[16 + 8 * s + b] = static_cast<uint8_t>(amount[s] >> (8 * b));
    m[48 + s] = grade[s];
    if (s == doubledSeat) m[52 + s] = 3;
  }
  return m;
}

class PropDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarnel-propdll-XXXXXX").string();
    folder = mkdtemp(tmpl.data());
    fs::create_directories(folder + "/plugin/tools");
    // Whatever the umask: the loader refuses a folder others may write.
    chmod((folder + "/plugin/tools").c_str(), 0755);
    path = folder + "/" + kPropPluginRelPath;
    fs::copy_file(PROP_DLL, path);
    chmod(path.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::unique_ptr<PropPlugin> Start(int16_t screenMode) {
    std::string why;
    auto plugin = LoadPropPlugin(path, &why);
    EXPECT_TRUE(plugin) << why;
    if (plugin) {
      EXPECT_EQ(plugin->Initdll({"alice", "x", 1, screenMode, 0, ""}), std::optional<bool>(true));
    }
    return plugin;
  }
  std::string folder, path;
};

TEST_F(PropDllTest, TheLayoutFollowsTheScreenMode) {
  PropChestLayout full, reduced;
  ASSERT_EQ(Start(1)->GetBaoInfo(full), std::optional<bool>(true));
  ASSERT_EQ(Start(2)->GetBaoInfo(reduced), std::optional<bool>(true));
  EXPECT_EQ(full.closedPicture, "chest_closed.gif");
  EXPECT_EQ(full.openPicture, "chest_open.gif");
  EXPECT_EQ(full.closedSize, (std::array<int32_t, 2>{48, 40}));
  EXPECT_EQ(reduced.closedSize, (std::array<int32_t, 2>{38, 31}));
  // Left of the settlement window (which opens 272 pixels from the left of
  // the full table), under the left player's played cards.
  EXPECT_EQ(full.captionAnchor, (std::array<int32_t, 2>{136, 432}));
  EXPECT_EQ(reduced.captionAnchor, (std::array<int32_t, 2>{106, 338}));
  EXPECT_EQ(full.timing, (std::array<int16_t, 2>{50, 20}));
  // Five chests a row, side by side without overlapping, inside the canvas.
  for (int i = 0; i < 15; ++i) {
    EXPECT_GE(full.chests[i][0], 0);
    EXPECT_LE(full.chests[i][0] + full.closedSize[0], 1024);
    if (i % 5) {
      EXPECT_GE(full.chests[i][0], full.chests[i - 1][0] + full.closedSize[0]);
    }
  }
}

TEST_F(PropDllTest, ResultsByDisplayPositionQueuedNoticesAndTheBank) {
  auto plugin = Start(1);
  // The local player sits at seat index 1 (mask 2); the player at seat index
  // 3 (mask 8) is at position 2. Seat index 0 has no registered player:
  // its position (3) is counted from the local seat.
  ASSERT_EQ(plugin->SetUserinfo({"Alice", "alice", 2, 0, false, 1, "", "m1"}), std::optional<bool>(true));
  ASSERT_EQ(plugin->SetUserinfo({"Carol", "carol", 8, 2, false, 0, "", "m2"}), std::optional<bool>(true));

  PropScore none;
  ASSERT_TRUE(plugin->GetScoreInfo(none));
  EXPECT_EQ(none.result, 0);  // nothing announced yet

  ASSERT_TRUE(plugin->Rec_MSG(Chests({500, 200, 0, 100}, {3, 2, 0, 1}, 3)));
  EXPECT_EQ(plugin->CheckSendBuff(), std::optional<int16_t>(2));
  PropSendItem caption, line;
  ASSERT_TRUE(plugin->GetSendBuff(caption));
  ASSERT_TRUE(plugin->GetSendBuff(line));
  EXPECT_EQ(caption.kind, 1);
  EXPECT_EQ(caption.geometry.size(), 4u);
  EXPECT_EQ(caption.style.size(), 5u);
  EXPECT_EQ(line.kind, 0);
  EXPECT_EQ(line.text, "本局3位赢家各得一个宝箱");

  PropScore score;
  ASSERT_TRUE(plugin->GetScoreInfo(score));
  EXPECT_EQ(score.result, 1);
  EXPECT_EQ(score.amounts, (std::array<double, 4>{200, 0, 100, 500}));
  EXPECT_EQ(score.titles[0], "Alice ");
  EXPECT_EQ(score.titles[3], "玩家 ");  // not registered: no name known
  // Three winners: two caption lines each (name and amount) and no chest
  // line, so that the caption keeps to the room beside the settlement; the
  // settlement's line names the chest, short enough for its column.
  EXPECT_EQ(score.items, (std::array<std::string, 4>{}));
  EXPECT_EQ(score.resultTexts[0], "银宝箱 +20008388608");
  EXPECT_EQ(score.resultTexts[2], "铜宝箱×3 +10008388608");
  EXPECT_EQ(score.resultTexts[3], "金宝箱 +50008388608");
  EXPECT_TRUE(score.titles[1].empty() && score.items[1].empty());
  // Asked once: the next game's results are new ones.
  PropScore again;
  ASSERT_TRUE(plugin->GetScoreInfo(again));
  EXPECT_EQ(again.result, 0);

  // A game without winners announces nothing.
  ASSERT_TRUE(plugin->Rec_MSG(Chests({0, 0, 0, 0}, {0, 0, 0, 0})));
  EXPECT_EQ(plugin->CheckSendBuff(), std::optional<int16_t>(0));

  ASSERT_TRUE(plugin->ShowGif(1, true));
  ASSERT_TRUE(plugin->setbankstate(0));
  PropSendItem bank;
  ASSERT_TRUE(plugin->GetSendBuff(bank));
  EXPECT_EQ(bank.kind, 0);
  EXPECT_EQ(bank.text, "宝箱银行：本桌已开1个宝箱，共得200金币");
  EXPECT_FALSE(plugin->Rec_MSG(std::vector<uint8_t>(271, 0)));
}

// The caption's and the settlement's texts: with two winners each has the
// chest's line under his amount on the full table, none on the reduced one;
// a long name is cut on a whole character.
TEST_F(PropDllTest, TheTextsFitTheCaptionAndTheSettlementColumns) {
  for (int16_t mode : {1, 2}) {
    SCOPED_TRACE("screen mode " + std::to_string(mode));
    auto plugin = Start(mode);
    ASSERT_EQ(plugin->SetUserinfo({"一二三四五六", "alice", 1, 0, false, 1, "", "m1"}), std::optional<bool>(true));
    ASSERT_EQ(plugin->SetUserinfo({"Bob", "bob", 4, 2, false, 0, "", "m2"}), std::optional<bool>(true));
    ASSERT_TRUE(plugin->Rec_MSG(Chests({12000, 0, 600, 0}, {3, 0, 1, 0}, 2)));
    PropScore score;
    ASSERT_TRUE(plugin->GetScoreInfo(score));
    ASSERT_EQ(score.result, 1);
    EXPECT_EQ(score.titles[0], "一二三四 ");
    EXPECT_EQ(score.titles[2], "Bob ");
    EXPECT_EQ(score.items[0], mode == 1 ? "金宝箱" : "");
    EXPECT_EQ(score.items[2], mode == 1 ? "铜宝箱×3" : "");
    EXPECT_EQ(score.resultTexts[0], "金宝箱 +1200008388608");
    EXPECT_EQ(score.resultTexts[2], "铜宝箱×3 +60008388608");
  }
}

}  // namespace
}  // namespace platform
