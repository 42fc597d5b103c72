// The records file: SaveGameRecord and LoadGameRecord, the stop rules, values
// that cannot break the file, another INI reader, and deletion on leaving.
#include "results/records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/ini.h"
#include "platform/paths.h"
#include "results_fixture.h"
#include "table/leave.h"

namespace testing_results {
namespace {

using Lines = std::vector<std::string>;

// Builds on the seat-4 table of ResultsTest and adds ways to read and edit the records file
// directly, so each test can change the window or the file between a save and a load.
class RecordsTest : public ResultsTest {
 protected:
  // A fresh INI reader aimed at the client's records path; tests use it to read, write or delete
  // single keys between SaveGameRecord and LoadGameRecord.
  platform::classIniFile Ini() {
    platform::classIniFile ini;
    ini.INIFileName = results::RecordsFilePath(c());
    return ini;
  }
  // The same path with separators mapped, for std::filesystem, std::ifstream and the Python
  // reader.
  std::string FilePath() { return platform::MapSeparators(results::RecordsFilePath(c())); }

  // Replaces list `list` of the score window with `lines` in order; an empty vector leaves the
  // list empty.
  void Fill(int list, const Lines& lines) {
    c().Score.State[list]->Clear();
    for (const auto& l : lines) c().Score.State[list]->AddItem(l);
  }

  // A window with every kind of line: blanks, empty lines, padding, an empty
  // list and a long one.
  void FullWindow() {
    // The fourth head has an empty name and no number; after a load the test expects an empty
    // caption and picture id -1 for it, and 241, 252, 243 for the numbers 1, 12, 3.
    c().results.ScoreHead = {
        results::ScoreHeadRecord{"Alice", 1}, {"Bob", 12}, {"卡罗", 3}, {"", std::nullopt}};
    Fill(0, {"房间底金：100金币", "          ", "名次：第一名", "", "最终分: 1200金币"});
    Fill(1, {});
    Lines twenty;
    for (int k = 0; k < 20; ++k) twenty.push_back("line " + std::to_string(k));
    Fill(2, twenty);
    Fill(3, {"  padded  "});
    Fill(4, {"  1700金币"});
    Fill(5, {"  -600金币"});
    Fill(6, {""});
    Fill(7, {"x"});
    // Only lists 0 to 3 get a colour here; the test after the load checks that the colour of list
    // 3 is not kept.
    c().Score.State[0]->SetForeColor(255);
    c().Score.State[1]->SetForeColor(65280);
    c().Score.State[2]->SetForeColor(16711680);
    c().Score.State[3]->SetForeColor(12345);
  }
};

TEST_F(RecordsTest, SavedWindowComesBackAsTheFileKeepsIt) {
  FullWindow();
  // Game 3 goes to section "juNum:3"; the assertions below read that section back.
  ASSERT_TRUE(results::SaveGameRecord(c(), 3));

  // The window changes meanwhile: other lines, 25 lines in State(2).
  Fill(0, {"junk"});
  Fill(1, {"a", "b", "c"});
  Lines old;
  for (int k = 0; k < 25; ++k) old.push_back("old " + std::to_string(k));
  Fill(2, old);
  Fill(3, {"keep?"});
  // Red is set after the save so the test can show that the load leaves the colour of list 3
  // alone.
  c().Score.State[3]->SetForeColor(platform::ui::Rgb(255, 0, 0));
  for (int i = 0; i < 4; ++i) {
    c().Score.ID[i]->SetCaption("?");
    c().Score.Tou[i]->SetPicture(nullptr);
  }

  // Captions and pictures were overwritten with "?" and null above, so matching values can only
  // come from the load.
  results::LoadGameRecord(c(), 3);
  const char* names[4] = {"Alice", "Bob", "卡罗", ""};
  const int avatars[4] = {241, 252, 243, -1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c().Score.ID[i]->Caption(), names[i]) << i;
    EXPECT_EQ(c().Score.Tou[i]->PictureId(), avatars[i]) << i;
  }
  // Values come back trimmed; an empty one shows as a single space.
  EXPECT_EQ(Items(0), (Lines{"房间底金：100金币", " ", "名次：第一名", " ", "最终分: 1200金币"}));
  EXPECT_TRUE(Items(1).empty());
  Lines twenty;
  for (int k = 0; k < 20; ++k) twenty.push_back("line " + std::to_string(k));
  EXPECT_EQ(Items(2), twenty);
  EXPECT_EQ(Items(3), Lines{"padded"});
  EXPECT_EQ(Items(4), Lines{"1700金币"});
  EXPECT_EQ(Items(5), Lines{"-600金币"});
  EXPECT_EQ(Items(6), Lines{" "});
  EXPECT_EQ(Items(7), Lines{"x"});
  EXPECT_EQ(c().Score.State[0]->ForeColor(), 255u);
  EXPECT_EQ(c().Score.State[1]->ForeColor(), 65280u);
  EXPECT_EQ(c().Score.State[2]->ForeColor(), 16711680u);
  // The colour of State(3) is not kept in the file.
  EXPECT_EQ(c().Score.State[3]->ForeColor(), platform::ui::Rgb(255, 0, 0));
  // GetIniKey yields "" for a key that is absent, which is how the missing ForeColor key of list 3
  // is checked.
  EXPECT_EQ(Ini().GetIniKey("juNum:3", "count( 3 ) ForeColor"), "");
}

TEST_F(RecordsTest, TwentyStoredLinesReplaceTwentyFiveByRemovingTheLastFive) {
  Lines twenty;
  for (int k = 0; k < 20; ++k) twenty.push_back("game " + std::to_string(k));
  Fill(2, twenty);
  ASSERT_TRUE(results::SaveGameRecord(c(), 1));
  Lines old;
  for (int k = 0; k < 25; ++k) old.push_back("old " + std::to_string(k));
  Fill(2, old);
  c().Score.State[2]->SetListIndex(22);
  results::LoadGameRecord(c(), 1);
  EXPECT_EQ(Items(2), twenty);
  EXPECT_EQ(c().Score.State[2]->ListIndex(), -1);  // the selected line went
}

TEST_F(RecordsTest, GameZeroAndMissingKeysStopTheLoad) {
  FullWindow();
  ASSERT_TRUE(results::SaveGameRecord(c(), 1));
  // Deleting the count of list 3 makes the load stop there: lists 0 to 2 are read, lists 3 to 7
  // and the colours are not.
  ASSERT_TRUE(Ini().DelIniKey("juNum:1", "count( 3 )"));
  Fill(0, {"zero"});
  Fill(2, {"two"});
  Fill(3, {"three"});
  Fill(7, {"seven"});
  c().Score.State[0]->SetForeColor(7);

  results::LoadGameRecord(c(), 0);  // AnNiu(5) before the first settlement
  EXPECT_EQ(Items(0), Lines{"zero"});
  // Loading game 0 changes neither the lists nor the names.
  EXPECT_EQ(c().Score.ID[0]->Caption(), "");

  // Lists before the missing count take the game; the later ones and the
  // colours keep what they had.
  results::LoadGameRecord(c(), 1);
  EXPECT_EQ(Items(0).size(), 5u);
  EXPECT_EQ(Items(2).size(), 20u);
  EXPECT_EQ(Items(3), Lines{"three"});
  EXPECT_EQ(Items(7), Lines{"seven"});
  EXPECT_EQ(c().Score.State[0]->ForeColor(), 7u);
  EXPECT_EQ(c().Score.ID[1]->Caption(), "Bob");

  // A game that is not in the file changes no list.
  results::LoadGameRecord(c(), 9);
  EXPECT_EQ(Items(0).size(), 5u);
  EXPECT_EQ(Items(7), Lines{"seven"});
  // Even with no section for game 9 the names are reset: Bob's caption, loaded just before, is
  // expected to be empty.
  EXPECT_EQ(c().Score.ID[1]->Caption(), "");
}

TEST_F(RecordsTest, DamagedValuesReadAsWhatTheWindowCanHold) {
  platform::classIniFile ini = Ini();
  const struct {
    const char* count;
    size_t lines;
  } counts[] = {{"abc", 0}, {"-4", 0}, {"3x", 3}, {"99999999999999999999", results::kMaxRecordLines}};
  const struct {
    const char* colour;
    platform::ui::Color read;
  } colours[] = {{"blue", 0}, {"-1", 0}, {"16777216", 0}, {"255", 255}};
  for (const auto& k : counts) {
    ASSERT_TRUE(ini.WriteIniKey("juNum:4", "count( 0 )", k.count));
    // Lists 1 to 7 get a count of 0 so that only list 0 takes lines, and none of its line keys
    // exist.
    for (int j = 1; j < 8; ++j) ASSERT_TRUE(ini.WriteIniKey("juNum:4", results::CountKey(j), "0"));
    ASSERT_TRUE(ini.WriteIniKey("juNum:4", "PicIndex( 1 )", "99"));
    ASSERT_TRUE(ini.WriteIniKey("juNum:4", "PicIndex( 2 )", "x"));
    for (const auto& col : colours) {
      ASSERT_TRUE(ini.WriteIniKey("juNum:4", "count( 1 ) ForeColor", col.colour));
      c().Score.Tou[1]->SetPicture(nullptr);
      Fill(0, {"before"});
      c().Score.State[1]->SetForeColor(4);
      results::LoadGameRecord(c(), 4);
      EXPECT_EQ(Items(0).size(), k.lines) << k.count;
      // No line key was written, so each line the count asks for shows as a single space.
      for (const std::string& line : Items(0)) EXPECT_EQ(line, " ");
      EXPECT_EQ(c().Score.State[1]->ForeColor(), col.read) << col.colour;
      // Picture numbers 99 and "x" both leave the avatar without a picture.
      EXPECT_EQ(c().Score.Tou[1]->PictureId(), -1);
    }
  }
}

TEST_F(RecordsTest, LineBreaksFromTheServerCannotBreakTheFile) {
  std::array<Result, 4> r = Records();
  r[0].result = 1;
  r[0].final = 10;
  // The banner carries CR LF and a section header; if either reached the file unchanged it would
  // open section "juNum:9".
  r[0].banner = "A\r\n[juNum:9]\nB";
  c().props.resultTexts[2] = "one\r\ncount( 0 )=99\n[x]00000000";
  ASSERT_FALSE(Settle(r).has_value());
  platform::classIniFile ini = Ini();
  EXPECT_EQ(ini.GetIniKey("juNum:9", "count( 0 )"), "");
  EXPECT_EQ(ini.GetIniKey("x", "count( 0 )"), "");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )"), std::to_string(Items(0).size()));
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 2 )"), std::to_string(Items(2).size()));
  std::ifstream in(FilePath(), std::ios::binary);
  std::string line;
  int sections = 0;
  while (std::getline(in, line)) sections += !line.empty() && line[0] == '[';
  EXPECT_EQ(sections, 1);

  const Lines before0 = Items(0), before2 = Items(2);
  for (auto* l : c().Score.State) l->Clear();
  results::LoadGameRecord(c(), 1);
  ASSERT_EQ(Items(0).size(), before0.size());
  ASSERT_EQ(Items(2).size(), before2.size());
  const Lines l0 = Items(0);
  // After the reload the line break sequences have become single spaces inside one value.
  EXPECT_NE(std::find(l0.begin(), l0.end(), "A [juNum:9] B"), l0.end());
  const Lines l2 = Items(2);
  EXPECT_NE(std::find(l2.begin(), l2.end(), "one count( 0 )=99 [x]"), l2.end());
}

// The file as another INI reader sees it: Python's configparser.
TEST_F(RecordsTest, AnotherIniReaderFindsTheSectionsAndKeys) {
  const char* python = "/usr/bin/python3";
  // The check needs a Python interpreter at this fixed path; without one the test is skipped, not
  // failed.
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "no " << python;
  std::array<Result, 4> r = Records();
  r[1].result = 1;
  r[1].final = 400;
  r[1].rank = 1;
  ASSERT_FALSE(Settle(r).has_value());
  // The lists of game 1 are copied before clearing, since the second settlement would otherwise
  // add its lines on top of them.
  const Lines game1[8] = {Items(0), Items(1), Items(2), Items(3), Items(4), Items(5), Items(6), Items(7)};
  for (auto* l : c().Score.State) l->Clear();
  // The second game is expected in the file with its final score negated, as "-400金币" under
  // "juNum:2".
  r[1].result = 2;
  ASSERT_FALSE(Settle(r).has_value());

  // interpolation=None stops configparser from treating '%' in values, optionxform=str keeps the
  // keys' case and spacing, and the file is decoded as GBK.
  const std::string script =
      "import configparser, json, sys\n"
      "cp = configparser.ConfigParser(interpolation=None)\n"
      "cp.optionxform = str\n"
      "cp.read(sys.argv[1], encoding='gbk')\n"
      "print(json.dumps({s: dict(cp[s]) for s in cp.sections()}, ensure_ascii=True))\n";
  const std::string scriptPath = t.folder.Path() + "/read.py";
  std::ofstream(scriptPath) << script;
  FILE* pipe = ::popen((std::string(python) + " " + scriptPath + " " + FilePath()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // A nonzero status means the script failed; its output is printed to show why.
  ASSERT_EQ(::pclose(pipe), 0) << out;
  const nlohmann::json file = nlohmann::json::parse(out);

  std::set<std::string> sections;
  for (const auto& [name, keys] : file.items()) sections.insert(name);
  EXPECT_EQ(sections, (std::set<std::string>{"juNum:1", "juNum:2"}));
  const nlohmann::json& g = file["juNum:1"];
  std::set<std::string> expected;
  for (int i = 0; i < 4; ++i) {
    expected.insert("name( " + std::to_string(i) + " )");
    expected.insert("PicIndex( " + std::to_string(i) + " )");
  }
  for (int j = 0; j < 8; ++j) {
    expected.insert("count( " + std::to_string(j) + " )");
    for (size_t k = 0; k < game1[j].size(); ++k)
      expected.insert("count( " + std::to_string(j) + " )( " + std::to_string(k) + " )");
  }
  // ForeColor keys are expected only for lists 0 to 2, matching the first test.
  for (int k = 0; k < 3; ++k) expected.insert("count( " + std::to_string(k) + " ) ForeColor");
  std::set<std::string> keys;
  for (const auto& [key, value] : g.items()) keys.insert(key);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(g["name( 2 )"], "卡罗");
  EXPECT_EQ(g["PicIndex( 1 )"], "12");
  EXPECT_EQ(g["count( 1 )"], std::to_string(game1[1].size()));
  EXPECT_EQ(g["count( 1 )( 2 )"], "名次：第一名");
  EXPECT_EQ(g["count( 5 )( 0 )"], "400金币");
  EXPECT_EQ(g["count( 0 ) ForeColor"], "0");
  EXPECT_EQ(file["juNum:2"]["count( 5 )( 0 )"], "-400金币");
}

// The file cannot be written (a folder stands in its place): the game the
// settlement showed still comes back, from memory, until the table is left.
TEST_F(RecordsTest, AGameTheFileLostComesBackFromMemoryUntilTheTableIsLeft) {
  // A folder at the file's path makes every write fail, so SaveGameRecord returns false.
  std::filesystem::create_directory(FilePath());
  FullWindow();
  EXPECT_FALSE(results::SaveGameRecord(c(), 1));
  Fill(0, {"zero"});
  Fill(2, {"two"});
  c().Score.ID[1]->SetCaption("someone else");
  // The game comes back from the client's memory, not from the file, as the restored caption "Bob"
  // and list sizes show.
  results::LoadGameRecord(c(), 1);
  EXPECT_EQ(c().Score.ID[1]->Caption(), "Bob");
  EXPECT_EQ(Items(0).size(), 5u);
  EXPECT_EQ(Items(0)[4], "最终分: 1200金币");
  EXPECT_EQ(Items(2).size(), 20u);
  EXPECT_EQ(c().Score.State[2]->ForeColor(), 16711680u);
  // A game written to the file is read from the file.
  std::filesystem::remove(FilePath());
  Fill(7, {"from the file"});
  ASSERT_TRUE(results::SaveGameRecord(c(), 2));
  // Editing the file after the save and seeing "Bobby" proves game 2 is read from the file.
  ASSERT_TRUE(Ini().WriteIniKey("juNum:2", "name( 1 )", "Bobby"));
  results::LoadGameRecord(c(), 2);
  EXPECT_EQ(c().Score.ID[1]->Caption(), "Bobby");
  // Leaving forgets both.
  ASSERT_FALSE(t.Catch([&] { table::LeaveTable(c()); }).has_value());
  // After LeaveTable even the game held only in memory is gone.
  results::LoadGameRecord(c(), 1);
  EXPECT_EQ(c().Score.ID[1]->Caption(), "");
}

TEST_F(RecordsTest, LeavingTheTableDeletesTheFileAndStartsAgainAtGameOne) {
  for (int game = 0; game < 3; ++game) {
    for (auto* l : c().Score.State) l->Clear();
    // Lists are cleared before each settlement so every game stores its own lines; three
    // settlements write games 1 to 3.
    ASSERT_FALSE(Settle(Records()).has_value());
  }
  ASSERT_TRUE(std::filesystem::exists(FilePath()));
  EXPECT_EQ(Ini().GetIniKey("juNum:3", "count( 4 )"), "1");
  ASSERT_FALSE(t.Catch([&] { table::LeaveTable(c()); }).has_value());
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
  EXPECT_TRUE(c().Hero.Num->Items().empty());
  for (auto* g : c().Hero.Grade) EXPECT_TRUE(g->Items().empty());
  // Leaving also empties the Hero lists and resets the game count, so the next settlement is game
  // 1 again.
  EXPECT_EQ(c().results.g_nGameCount, 0);
  // Leaving again without a file is no error.
  ASSERT_FALSE(t.Catch([&] { table::LeaveTable(c()); }).has_value());
  // DeleteGameRecords with no file present must not fail either.
  results::DeleteGameRecords(c());
  ASSERT_FALSE(Settle(Records()).has_value());
  // The game number restarts at 1, right-aligned in a padded field.
  EXPECT_EQ(c().Hero.Num->Items(), Lines{"           1"});
  EXPECT_EQ(Ini().GetIniKey("juNum:1", "count( 0 )"), "1");
  // No section for game 2 survives from before the deletion.
  EXPECT_EQ(Ini().GetIniKey("juNum:2", "count( 0 )"), "");
}

}  // namespace
}  // namespace testing_results
