#include "platform/plugin.h"

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A program folder with the test plug-in installed as plugin/tools/PropDll.so.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarnel-plugin-XXXXXX").string();
    folder = mkdtemp(tmpl.data());
    fs::create_directories(folder + "/plugin/tools");
    // Whatever the umask: a folder others may write is refused.
    chmod((folder + "/plugin").c_str(), 0755);
    chmod((folder + "/plugin/tools").c_str(), 0755);
    path = folder + "/" + kPropPluginRelPath;
    fs::copy_file(TEST_PROP_PLUGIN, path);
    chmod(path.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The calls the plug-in recorded (a second export of the same library).
  std::string Log() {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return "<not loaded>";
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(lib, "TestPropPluginLog"));
    std::string log = fn ? fn() : "<no log>";
    dlclose(lib);
    return log;
  }

  std::string folder, path;
};

TEST_F(PluginTest, LoadsAndCarriesEveryKindOfArgument) {
  std::string why;
  auto plugin = LoadPropPlugin(path, &why);
  ASSERT_TRUE(plugin) << why;

  EXPECT_EQ(plugin->Initdll({"alice", "secret", 1234, 2, 7, "vivazazav"}), std::optional<bool>(true));
  EXPECT_EQ(plugin->Initdll({"alice", "wrong", 1234, 1, 7, "k2"}), std::optional<bool>(false));
  EXPECT_EQ(plugin->Initdll({"fail", "secret", 0, 1, 0, ""}), std::nullopt);  // the call failed

  PropChestLayout layout;
  ASSERT_EQ(plugin->GetBaoInfo(layout), std::optional<bool>(true));
  EXPECT_EQ(layout.chests[14], (std::array<int32_t, 2>{114, 214}));
  EXPECT_EQ(layout.centre, (std::array<int32_t, 2>{512, 384}));
  EXPECT_EQ(layout.seatTargets[3][1], 77);
  EXPECT_EQ(layout.timing, (std::array<int16_t, 2>{50, 20}));
  EXPECT_EQ(layout.closedPicture, "chest.gif");
  EXPECT_EQ(layout.openSize[0], 64);

  PropUserArgs user{"昵称", "bob", 4, 2, true, 1, "x", "m1"};
  EXPECT_EQ(plugin->SetUserinfo(user), std::optional<bool>(true));
  user.position = 3;
  EXPECT_EQ(plugin->SetUserinfo(user), std::optional<bool>(false));

  std::vector<uint8_t> msg(272, 0);
  msg[3] = 45;
  msg[271] = 0xAB;
  EXPECT_TRUE(plugin->Rec_MSG(msg));
  EXPECT_FALSE(plugin->Rec_MSG(std::span(msg).first(271)));  // refused by the plug-in
  EXPECT_EQ(plugin->CheckSendBuff(), std::optional<int16_t>(1));
  PropSendItem item;
  item.picture = 41;
  ASSERT_TRUE(plugin->GetSendBuff(item));
  EXPECT_EQ(item.picture, 42u);  // passed in and back
  EXPECT_EQ(item.kind, 2);
  EXPECT_EQ(item.bytes, msg);
  EXPECT_EQ(item.text, "道具");
  EXPECT_EQ(item.geometry, (std::vector<int32_t>{10, 20}));
  EXPECT_TRUE(item.style.empty());
  EXPECT_FALSE(plugin->GetSendBuff(item));  // nothing queued: the plug-in reports failure
  EXPECT_EQ(item.picture, 42u);             // and the outputs stay as they were

  PropScore score;
  ASSERT_TRUE(plugin->GetScoreInfo(score));
  EXPECT_EQ(score.result, 1);
  EXPECT_EQ(score.resultTexts[1], "a|b");
  EXPECT_DOUBLE_EQ(score.amounts[2], 12.5);
  EXPECT_EQ(score.items[3], std::string(1024, 'z'));  // unterminated: cut at the buffer

  EXPECT_TRUE(plugin->ClearUser(2));
  EXPECT_FALSE(plugin->ClearUser(9));
  EXPECT_FALSE(plugin->ClearUser(77));  // it threw: a failed call, nothing unwinds here
  EXPECT_TRUE(plugin->rec_state(1, true));
  EXPECT_TRUE(plugin->InitShowEnd());
  EXPECT_TRUE(plugin->ShowGif(1, false));
  EXPECT_TRUE(plugin->InitShowNext(true));
  EXPECT_TRUE(plugin->setbankstate(2));
  EXPECT_TRUE(plugin->SetKeyDown(112));
  EXPECT_FALSE(plugin->FixBuffPos());  // the plug-in left it out
  EXPECT_TRUE(plugin->UpdataMyProp(false));
  EXPECT_TRUE(plugin->InitExit(1));
  EXPECT_EQ(Log(),
            "Initdll(alice,DLL,vivazazav,2,7);Initdll(alice,DLL,k2,1,7);"
            "SetUserinfo(昵称,bob,4,2,1,1,x,m1);SetUserinfo(昵称,bob,4,3,1,1,x,m1);"
            "ClearUser(2);rec_state(1,1);InitExit(1);");
}

// Whoever may write the plug-in's folder, or a folder above it without the
// sticky bit, could put another file in its place.
TEST_F(PluginTest, RefusesAFolderOthersMayWrite) {
  const std::string tools = folder + "/plugin/tools", plugin = folder + "/plugin";
  struct Case {
    std::string dir;
    mode_t mode;
    bool loads;
  } cases[] = {
      {tools, 0755, true},  {tools, 0700, true},  {tools, 0775, false}, {tools, 0757, false},
      {tools, 01777, false},  // sticky does not help the folder that holds it
      {plugin, 0775, true},   // above it: a group-writable checkout (umask 002) is accepted
      {plugin, 0777, false},  {plugin, 01777, true},  // like /tmp
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(c.dir.c_str(), c.mode), 0);
    std::string why;
    EXPECT_EQ(LoadPropPlugin(path, &why) != nullptr, c.loads) << c.dir << " " << std::oct << c.mode << " " << why;
    if (!c.loads) {
      EXPECT_NE(why.find("folder"), std::string::npos) << why;
    }
    ASSERT_EQ(chmod(c.dir.c_str(), 0755), 0);
  }

  // A link from a sound folder to the file in an open one: the folder that
  // really holds the file counts.
  const std::string open = folder + "/open", link = tools + "/Linked.so";
  fs::create_directories(open);
  fs::copy_file(TEST_PROP_PLUGIN, open + "/PropDll.so");
  chmod((open + "/PropDll.so").c_str(), 0644);
  chmod(open.c_str(), 0777);
  fs::create_symlink(open + "/PropDll.so", link);
  std::string why;
  EXPECT_EQ(LoadPropPlugin(link, &why), nullptr);
  EXPECT_NE(why.find(open), std::string::npos) << why;

  if (geteuid() == 0) {
    ASSERT_EQ(chown(tools.c_str(), 65534, 65534), 0);
    EXPECT_EQ(LoadPropPlugin(path, &why), nullptr);
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
  }
}

// An installed plug-in is root's, mode 0644, in root's folders: it passes
// every check (here a system library, which then lacks the factory), for
// root and for any other user.
TEST(PluginLoader, AcceptsRootsFileInRootsFolder) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&strlen), &info), 0);
  const std::string lib = info.dli_fname;
  struct stat st {};
  ASSERT_EQ(stat(lib.c_str(), &st), 0);
  if (st.st_uid != 0 || (st.st_mode & 022)) GTEST_SKIP() << lib << " is not a root-owned 0644/0755 file";
  std::string why;
  EXPECT_EQ(LoadPropPlugin(lib, &why), nullptr);
  EXPECT_NE(why.find("no TarnelPropCreate"), std::string::npos) << why;
}

TEST_F(PluginTest, ImpossibleLengthsFromThePluginAreAFailedCall) {
  auto plugin = LoadPropPlugin(path);
  ASSERT_TRUE(plugin);
  std::vector<uint8_t> msg(272, 0);
  msg[3] = 99;  // tells the test plug-in to report 99999 bytes next
  ASSERT_TRUE(plugin->Rec_MSG(msg));
  PropSendItem item;
  EXPECT_FALSE(plugin->GetSendBuff(item));
  EXPECT_TRUE(item.bytes.empty());
}

// The interface table the plug-in fills says which build it was made for:
// the current one and the one before the optional WantsTick load (the older
// one is asked every tick, whatever lies past its table); another version or
// layout is refused for good, before any of its functions is called.
TEST_F(PluginTest, LoadsItsOwnAndTheEarlierInterfaceAndRefusesOthers) {
  struct Case {
    const char* abi;
    bool loads;
    bool wantsTick;
  } cases[] = {
      {"current", true, false},
      {"before-wants-tick", true, true},
      {"other-version", false, false},
      {"larger", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.abi);
    setenv("TEST_PROP_PLUGIN_ABI", c.abi, 1);
    std::string why;
    bool retry = true;
    auto plugin = LoadPropPlugin(path, &why, &retry);
    unsetenv("TEST_PROP_PLUGIN_ABI");
    EXPECT_FALSE(retry);
    ASSERT_EQ(plugin != nullptr, c.loads) << why;
    if (plugin) {
      EXPECT_EQ(plugin->WantsTick(), c.wantsTick);
    } else {
      EXPECT_NE(why.find("interface version differs"), std::string::npos) << why;
    }
  }
}

TEST_F(PluginTest, RefusesUnsafeMissingOrForeignFiles) {
  std::string why;
  struct Case {
    mode_t mode;
    bool loads;
  } modes[] = {{0755, true}, {0775, false}, {0757, false}, {0644, true}, {0666, false}};
  for (const auto& c : modes) {
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(LoadPropPlugin(path, &why) != nullptr, c.loads) << std::oct << c.mode << " " << why;
  }
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);

  EXPECT_EQ(LoadPropPlugin(folder + "/plugin/tools/none.so", &why), nullptr);
  EXPECT_NE(why.find("missing"), std::string::npos) << why;
  EXPECT_EQ(LoadPropPlugin("plugin/tools/PropDll.so", &why), nullptr);  // relative: refused
  EXPECT_NE(why.find("absolute"), std::string::npos) << why;

  // Not a shared library, or one without the factory: no plug-in, no crash.
  std::string junk = folder + "/plugin/tools/junk.so";
  {
    std::FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not a library", f);
    std::fclose(f);
  }
  EXPECT_EQ(LoadPropPlugin(junk, &why), nullptr);
  EXPECT_NE(why.find("cannot load"), std::string::npos) << why;
  EXPECT_EQ(LoadPropPlugin(folder, &why), nullptr);  // a directory

  // A factory that reports a failure may succeed later: the caller may retry.
  // A file that cannot be loaded is final.
  bool retry = true;
  EXPECT_EQ(LoadPropPlugin(junk, &why, &retry), nullptr);
  EXPECT_FALSE(retry);
  setenv("TEST_PROP_PLUGIN_CREATE_FAILS", "1", 1);
  EXPECT_EQ(LoadPropPlugin(path, &why, &retry), nullptr);
  unsetenv("TEST_PROP_PLUGIN_CREATE_FAILS");
  EXPECT_TRUE(retry) << why;
  EXPECT_NE(LoadPropPlugin(path, &why, &retry), nullptr) << why;
  EXPECT_FALSE(retry);

  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(LoadPropPlugin(path, &why), nullptr);
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace platform
