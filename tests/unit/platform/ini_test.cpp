/*
 * Tests the INI reader and writer on real files in a fresh temporary folder. Lookups ignore case
 * and trim blanks, and reads cut values at 1023 bytes without splitting a double-byte character.
 * Rewrites touch one line and swap the file in by rename, and batch writes, deletions and
 * snapshots are covered too. Values go in and come out as UTF-8 while the file holds GBK bytes, as
 * the Windows-written case builds with Utf8ToGbk. IniTest gives each test a private folder, points
 * the class at it through the backslash path form the system uses, and removes the folder at
 * tear-down.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the template must sit in a writable
    // buffer; the returned pointer names the folder it created.
    std::string tmpl = (fs::temp_directory_path() / "tarnel-ini-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    // The system builds paths with "\": the folder as it would arrive, plus a file name.
    ini.SetIniPath(dir + "\\", "\\info.qm");
    // The same file in forward-slash form, for the checks that read or write its bytes directly.
    path = dir + "/info.qm";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Binary mode keeps CRLF as written; a missing file opens as a failed stream and yields an empty
  // string.
  std::string FileBytes() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream truncates, writes and closes at the end of the statement, so the next
  // read sees the whole content.
  void WriteFile(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

  std::string dir, path;
  classIniFile ini;
};

// The join drops every trailing backslash of the folder and every leading one of the file, then
// puts back exactly one: "C:\\game\\\\" plus "\\info.qm" gives "C:\\game\\info.qm". Forward
// slashes are left alone, and an empty folder still gets the leading backslash.
TEST(IniPath, MakeIniPathJoinsWithExactlyOneBackslash) {
  struct Case {
    const char *folder, *file, *joined;
  } cases[] = {
      {"C:\\game\\\\", "\\info.qm", "C:\\game\\info.qm"},  // two trailing, one leading
      {"C:\\game", "info.qm", "C:\\game\\info.qm"},
      {"/opt/tarnel", "\\\\chat.txt", "/opt/tarnel\\chat.txt"},
      {"", "rule.ini", "\\rule.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(classIniFile::MakeIniPath(c.folder, c.file), c.joined);
  classIniFile f;
  // SetIniPath stores the same join in INIFileName.
  f.SetIniPath("a\\\\", "\\b");
  EXPECT_EQ(f.INIFileName, "a\\b");
}

TEST_F(IniTest, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ini.GetIniKey("s", "k"), "");
  // A read never creates the file.
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(ini.WriteIniKey("s", "k", "v"));
  EXPECT_EQ(ini.GetIniKey("s", "other"), "");
  EXPECT_EQ(ini.GetIniKey("other", "k"), "");
  EXPECT_TRUE(ini.DelIniKey("nope", "k"));  // deleting what is not there changes nothing
  EXPECT_EQ(ini.GetIniKey("s", "k"), "v");
}

TEST_F(IniTest, ShortValueComesBackWithoutTheBufferBlanks) {
  ASSERT_TRUE(ini.WriteIniKey("第1局", "名字", "abc"));
  EXPECT_EQ(ini.GetIniKey("第1局", "名字"), "abc");
  // Blanks around the value are trimmed on read, blanks inside are kept, and an all-blank value
  // reads as empty.
  ASSERT_TRUE(ini.WriteIniKey("s", "padded", "   a b   "));
  EXPECT_EQ(ini.GetIniKey("s", "padded"), "a b");
  ASSERT_TRUE(ini.WriteIniKey("s", "blank", "    "));
  EXPECT_EQ(ini.GetIniKey("s", "blank"), "");
  ASSERT_TRUE(ini.WriteIniKey("s", "quoted", "\"q\";x"));  // values are kept as written
  EXPECT_EQ(ini.GetIniKey("s", "quoted"), "\"q\";x");
}

TEST_F(IniTest, ValuesOver1023BytesAreCutNeverInsideACharacter) {
  ASSERT_TRUE(ini.WriteIniKey("s", "long", std::string(1500, 'x')));
  EXPECT_EQ(ini.GetIniKey("s", "long"), std::string(1023, 'x'));
  ASSERT_TRUE(ini.WriteIniKey("s", "exact", std::string(1023, 'y')));
  EXPECT_EQ(ini.GetIniKey("s", "exact"), std::string(1023, 'y'));
  // A double-byte character at bytes 1022-1023 does not fit in 1023.
  ASSERT_TRUE(ini.WriteIniKey("s", "gbk", std::string(1022, 'a') + "你好"));
  EXPECT_EQ(ini.GetIniKey("s", "gbk"), std::string(1022, 'a'));
  // With 1021 bytes before it, 你 ends at byte 1022 in the file's two-byte encoding and fits, while
  // 好 would end past 1023 and is dropped.
  ASSERT_TRUE(ini.WriteIniKey("s", "gbk2", std::string(1021, 'a') + "你好"));
  EXPECT_EQ(ini.GetIniKey("s", "gbk2"), std::string(1021, 'a') + "你");
}

TEST_F(IniTest, ReadsAFileWrittenOnWindowsAndKeepsItsForm) {
  // Section and key lookups ignore case, blanks around '=' and around the value are trimmed, and
  // of "Score" and "score" the first line wins.
  std::string win = "[Game1]\r\n" + Utf8ToGbk("Name=张三") +
                    "\r\n  Score = 100  \r\nscore=duplicate\r\n\r\n" + "[OTHER]\r\nname=x\r\n[" +
                    Utf8ToGbk("局") + "]\r\nk=" + Utf8ToGbk("值") + "\r\n";
  WriteFile(win);
  EXPECT_EQ(ini.GetIniKey("game1", "NAME"), "张三");
  EXPECT_EQ(ini.GetIniKey("GAME1", "score"), "100");  // the first of two keys
  EXPECT_EQ(ini.GetIniKey("other", "Name"), "x");
  EXPECT_EQ(ini.GetIniKey("局", "K"), "值");

  // A change rewrites one line and keeps the rest byte for byte, CRLF included.
  ASSERT_TRUE(ini.WriteIniKey("game1", "SCORE", "200"));
  ASSERT_TRUE(ini.WriteIniKey("Game1", "new", "n"));
  std::string expect = "[Game1]\r\n" + Utf8ToGbk("Name=张三") +
                       "\r\nSCORE=200\r\nscore=duplicate\r\nnew=n\r\n\r\n" + "[OTHER]\r\nname=x\r\n[" +
                       Utf8ToGbk("局") + "]\r\nk=" + Utf8ToGbk("值") + "\r\n";
  EXPECT_EQ(FileBytes(), expect);
}

TEST_F(IniTest, SnapshotReadsWhatGetIniKeyReadsAtTheTimeItWasTaken) {
  EXPECT_EQ(IniSnapshot(ini).GetIniKey("s", "k"), "");  // no file yet
  WriteFile("[Game1]\r\n" + Utf8ToGbk("Name=张三") + "\r\n  Score = 100  \r\nscore=duplicate\r\n[x]\r\nk=" +
            std::string(1500, 'a') + "\r\n");
  // The snapshot reads the file once, here including a 1500-byte value, which must be cut the same
  // way GetIniKey cuts it.
  const IniSnapshot snap(ini);
  const std::pair<const char*, const char*> keys[] = {
      {"game1", "NAME"}, {"GAME1", "score"}, {"x", "k"}, {"x", "none"}, {"none", "k"}};
  for (const auto& [section, key] : keys)
    EXPECT_EQ(snap.GetIniKey(section, key), ini.GetIniKey(section, key)) << section << "/" << key;
  // Later changes to the file are not in a snapshot taken before them.
  ASSERT_TRUE(ini.WriteIniKey("game1", "score", "200"));
  EXPECT_EQ(snap.GetIniKey("game1", "score"), "100");
  EXPECT_EQ(IniSnapshot(ini).GetIniKey("game1", "score"), "200");
}

TEST_F(IniTest, LineBreakInAValueCannotAddAKeyOrASection) {
  // Each CRLF, LF or CR in a value becomes one space on writing, so the value stays on one line; a
  // file created from scratch uses LF endings.
  ASSERT_TRUE(ini.WriteIniKey("s", "k", "v\r\n[evil]\r\nx=1\nk2=2\rk3=3"));
  EXPECT_EQ(ini.GetIniKey("evil", "x"), "");
  EXPECT_EQ(ini.GetIniKey("s", "k2"), "");
  EXPECT_EQ(ini.GetIniKey("s", "k3"), "");
  EXPECT_EQ(ini.GetIniKey("s", "k"), "v [evil] x=1 k2=2 k3=3");
  EXPECT_EQ(FileBytes(), "[s]\nk=v [evil] x=1 k2=2 k3=3\n");
}

TEST_F(IniTest, BatchOfKeysWritesTheSameFileAsKeyByKey) {
  const std::string start = "[Game1]\r\nName=x\r\n\r\n[other]\r\nk=1\r\n";
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"NAME", "张三"}, {"count( 0 )", "2"}, {"count( 0 )( 0 )", "a\r\nb=1"}, {"count( 0 )", "3"}, {"", "empty"}};
  for (const char* section : {"game1", "juNum:1"}) {
    std::ofstream(path, std::ios::binary) << start;
    for (const auto& [k, v] : keys) ASSERT_TRUE(ini.WriteIniKey(section, k, v));
    const std::string oneByOne = FileBytes();
    std::ofstream(path, std::ios::binary) << start;
    ASSERT_TRUE(ini.WriteIniKeys(section, keys));
    EXPECT_EQ(FileBytes(), oneByOne) << section;
  }
}

TEST_F(IniTest, DeletesKeysAndSections) {
  ASSERT_TRUE(ini.WriteIniKey("a", "k1", "1"));
  ASSERT_TRUE(ini.WriteIniKey("a", "k2", "2"));
  ASSERT_TRUE(ini.WriteIniKey("b", "k1", "3"));
  // Deleting matches case-insensitively and removes k1 of section a only.
  ASSERT_TRUE(ini.DelIniKey("A", "K1"));
  EXPECT_EQ(ini.GetIniKey("a", "k1"), "");
  EXPECT_EQ(ini.GetIniKey("a", "k2"), "2");
  EXPECT_EQ(ini.GetIniKey("b", "k1"), "3");
  ASSERT_TRUE(ini.DelIniSec("a"));
  EXPECT_EQ(ini.GetIniKey("a", "k2"), "");
  EXPECT_EQ(ini.GetIniKey("b", "k1"), "3");
  // DelIniSec removed the header line along with all of its keys.
  EXPECT_EQ(FileBytes(), "[b]\nk1=3\n");
}

TEST_F(IniTest, RewriteGoesThroughARenameAndKeepsTheFileMode) {
  ASSERT_TRUE(ini.WriteIniKey("s", "k", "1"));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(ini.WriteIniKey("s", "k", "2"));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A new inode under the same name shows the file was written anew and renamed over the old one.
  // The 0600 mode set before is carried over.
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the name
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);  // no temporary file left behind
  // A folder that does not exist: the write fails, nothing crashes.
  classIniFile nowhere;
  // The folder does not exist, so the write must fail and the read must return empty.
  nowhere.SetIniPath(dir + "\\missing", "x.ini");
  EXPECT_FALSE(nowhere.WriteIniKey("s", "k", "v"));
  EXPECT_EQ(nowhere.GetIniKey("s", "k"), "");
}

TEST(IniText, ZeroBytesAreDroppedAndBrokenBytesReplaced) {
  // The NUL inside the value is dropped rather than ending the value there.
  EXPECT_EQ(IniValueInText(std::string("[s]\nk=a\0b\n", 10), "s", "k"), "ab");
  // The lone 0xFF byte is not valid text and comes back as the UTF-8 bytes of the replacement
  // character U+FFFD.
  EXPECT_EQ(IniValueInText("[s]\nk=\xFF"
                           "ok\n",
                           "s", "k"),
            "\xEF\xBF\xBDok");
  // A key above every section header belongs to no section, not even one with an empty name.
  EXPECT_EQ(IniValueInText("k=before any section\n[s]\n", "", "k"), "");
  EXPECT_EQ(IniValueInText("[s\nk=v\n", "s", "k"), "");  // no closing bracket: not a section
}

}  // namespace
}  // namespace platform
