/*
 * Checks how ProgramFiles::Locate tells a build tree from an installed one, where it then puts
 * records, settings, the plug-in and sounds, how a user's settings file overrides the shipped one,
 * and when EnsureUserFolder makes or refuses a folder. Each test gets a fresh temporary root in
 * SetUp, removed in TearDown. ScopedEnv swaps XDG_DATA_HOME, XDG_CONFIG_HOME and HOME for one
 * scope, so no case sees another's environment. Install lays out a prefix tree that Locate
 * recognises from the program's own folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is saved before anything changes, so the destructor can restore it. A variable
  // that was unset leaves old_ empty, and the destructor then unsets it again.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

class ProgramFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "tarnel-files-XXXXXX").string();
    root = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(root); }

  // An installed tree below `prefix`, laid out as `cmake --install` does.
  void Install(const std::string& prefix) {
    fs::create_directories(prefix + "/games");
    fs::create_directories(prefix + "/share/tarnel/common/pk");
    fs::create_directories(prefix + "/lib/tarnel/plugin");
    // Animations=1 here differs from the build tree's 0, so each test can tell which settings file
    // answered.
    std::ofstream(prefix + "/share/tarnel/tarnel.ini") << "[Table]\nAnimations=1\n";
  }
  // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type. A
  // failed stat gives 0, so a missing folder never matches 0700.
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::string root;
};

TEST_F(ProgramFilesTest, TheBuildTreeKeepsEverythingBesideTheProgram) {
  const std::string bin = root + "/build/bin";
  fs::create_directories(bin);
  std::ofstream(bin + "/tarnel.ini") << "[Table]\nAnimations=0\n";
  ScopedEnv data("XDG_DATA_HOME", root + "/data");
  std::string error;
  const ProgramFiles f = ProgramFiles::Locate(bin, &error);
  EXPECT_FALSE(f.installed);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(f.data, bin) << "the records file stays beside the program";
  EXPECT_EQ(f.shipped, bin);
  EXPECT_EQ(f.SettingsFile(), bin + "/tarnel.ini");
  EXPECT_EQ(f.PluginFile(), bin + "/plugin/tools/PropDll.so");
  // Backslashes become slashes, appended to the folder as given: "\\..\\common\\pk\\sys110.wav"
  // gives bin + "/../common/pk/sys110.wav", and a trailing separator stays.
  EXPECT_EQ(f.Sound("\\..\\common\\pk\\sys110.wav"), bin + "/../common/pk/sys110.wav");
  EXPECT_EQ(f.Sound("\\..\\common\\qevra\\"), bin + "/../common/qevra/");
  EXPECT_TRUE(f.userSettings.empty()) << "the build tree's own tarnel.ini is the only settings file";
  EXPECT_EQ(f.Setting("Table", "Animations"), "0");
  // The data folder named in XDG_DATA_HOME does not exist yet; it still being absent shows a build
  // tree creates nothing there.
  EXPECT_FALSE(fs::exists(root + "/data")) << "nothing is made in the user's folders";

  // A copy of the program alone (as the end-to-end tests make) is a build
  // tree too.
  const std::string copy = root + "/copy";
  fs::create_directories(copy);
  EXPECT_FALSE(ProgramFiles::Locate(copy).installed);
}

TEST_F(ProgramFilesTest, AnInstalledTreeIsFoundFromTheProgramAndMayBeMoved) {
  Install(root + "/usr");
  ScopedEnv data("XDG_DATA_HOME", root + "/home/.local/share");
  ScopedEnv config("XDG_CONFIG_HOME", root + "/home/.config");
  std::string error;
  ProgramFiles f = ProgramFiles::Locate(root + "/usr/games", &error);
  ASSERT_TRUE(f.installed);
  EXPECT_TRUE(error.empty()) << error;
  // The folder is writable here (as /usr/games is for root): the records
  // still go to the user's data folder, never under the prefix.
  EXPECT_EQ(f.data, root + "/home/.local/share/tarnel");
  EXPECT_EQ(f.userSettings, root + "/home/.config/tarnel/tarnel.ini");
  // equivalent compares the files themselves, so ".." or other spellings of the same path still
  // match; both paths must exist.
  EXPECT_TRUE(fs::equivalent(f.SettingsFile(), root + "/usr/share/tarnel/tarnel.ini"));
  EXPECT_TRUE(fs::equivalent(fs::path(f.PluginFile()).parent_path(), root + "/usr/lib/tarnel/plugin"));
  EXPECT_TRUE(fs::equivalent(fs::path(f.Sound("\\..\\common\\pk\\x.wav")).parent_path(),
                             root + "/usr/share/tarnel/common/pk"));
  // Made on first use, with every missing parent, private.
  EXPECT_EQ(Mode(f.data), 0700u);
  // The missing parents .local and share are made along with tarnel itself, each with mode 0700.
  EXPECT_EQ(Mode(root + "/home/.local"), 0700u);
  EXPECT_FALSE(fs::exists(root + "/home/.config")) << "the settings file is only read";

  // After the move the same calls find the new prefix, so every path comes from the program's
  // folder, not a fixed prefix.
  fs::rename(root + "/usr", root + "/opt");
  f = ProgramFiles::Locate(root + "/opt/games");
  ASSERT_TRUE(f.installed);
  EXPECT_TRUE(fs::equivalent(f.SettingsFile(), root + "/opt/share/tarnel/tarnel.ini"));
}

TEST_F(ProgramFilesTest, TheUsersFoldersFollowTheBaseDirectoryRules) {
  struct Case {
    // nullopt unsets the variable; an empty string sets it to empty.
    std::optional<std::string> xdgData, xdgConfig, home;
    std::string data, settings;
  } cases[] = {
      {"/x/data", "/x/conf", "/h", "/x/data/tarnel", "/x/conf/tarnel/tarnel.ini"},
      {std::nullopt, std::nullopt, "/h", "/h/.local/share/tarnel", "/h/.config/tarnel/tarnel.ini"},
      // A relative XDG folder is not a folder of the rules: the default.
      {"rel/data", "", "/h/", "/h/.local/share/tarnel", "/h/.config/tarnel/tarnel.ini"},
  };
  // The three ScopedEnv objects restore the environment at the end of each pass.
  for (const auto& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.xdgData);
    ScopedEnv config("XDG_CONFIG_HOME", c.xdgConfig);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserDataFolder(), c.data);
    EXPECT_EQ(UserSettingsFile(), c.settings);
  }
}

TEST_F(ProgramFilesTest, TheUsersSettingsOverrideTheShippedOnesKeyByKey) {
  Install(root + "/usr");
  std::ofstream(root + "/usr/share/tarnel/tarnel.ini")
      << "[Table]\nAnimations=1\n[Plugin]\nInitKey=shipped\n[Display]\nScale=2\n";
  const std::string user = root + "/user.ini";
  // Installed takes the data folder and user settings file directly, with no environment lookup.
  ProgramFiles f = ProgramFiles::Installed(root + "/usr/games", root + "/data", user);
  EXPECT_EQ(f.Setting("Plugin", "InitKey"), "shipped") << "no user file: the shipped values";
  // The user file is written after f was built and still counts, so Setting reads the files when
  // called.
  std::ofstream(user) << "[table]\nANIMATIONS=0\n[Display]\nScale=\n";
  EXPECT_EQ(f.Setting("Table", "Animations"), "0") << "names are matched without regard to case";
  EXPECT_EQ(f.Setting("Display", "Scale"), "") << "an empty value is a value: the screen's choice";
  EXPECT_EQ(f.Setting("Plugin", "InitKey"), "shipped") << "a key the user left out";
  EXPECT_EQ(f.Setting("Plugin", "Missing"), "");
}

TEST_F(ProgramFilesTest, AUserFolderIsMadeOrRefused) {
  const std::string made = root + "/a/b/tarnel";
  std::string error;
  ASSERT_TRUE(EnsureUserFolder(made, &error)) << error;
  EXPECT_EQ(Mode(root + "/a"), 0700u);
  EXPECT_EQ(Mode(made), 0700u);
  // A folder the user made with other modes is the user's choice.
  ASSERT_EQ(chmod(made.c_str(), 0755), 0);
  EXPECT_TRUE(EnsureUserFolder(made, &error)) << error;
  EXPECT_EQ(Mode(made), 0755u);

  std::ofstream(root + "/file") << "x";
  EXPECT_FALSE(EnsureUserFolder(root + "/file", &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
  // A path below a regular file cannot be made either.
  EXPECT_FALSE(EnsureUserFolder(root + "/file/below", &error));
  EXPECT_FALSE(EnsureUserFolder("relative/tarnel", &error));

  // An installed program without a usable data folder writes nowhere and
  // says why.
  Install(root + "/usr");
  // A regular file as the data folder: Locate still reports an installed tree, leaves data empty
  // and names that path in the error.
  ScopedEnv data("XDG_DATA_HOME", root + "/file");
  const ProgramFiles f = ProgramFiles::Locate(root + "/usr/games", &error);
  EXPECT_TRUE(f.installed);
  EXPECT_TRUE(f.data.empty());
  EXPECT_NE(error.find(root + "/file"), std::string::npos) << error;

  // Handing a folder to uid 65534 needs root, so this part runs only as root.
  if (geteuid() == 0) {
    const std::string other = root + "/other";
    fs::create_directories(other);
    ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(EnsureUserFolder(other, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace platform
