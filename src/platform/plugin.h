// The prop plug-in as the table sees it: one method per call the table
// makes. A call that failed inside the plug-in comes back as "call failed"
// (nullopt or false), never as an exception, so the caller can drop the
// plug-in and play on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct PropInitArgs {
  std::string user;    // g_strUser
  std::string pass;    // g_strPass
  int32_t window = 0;  // the table window's handle
  int16_t screenMode = 1;
  int16_t param = 0;  // g_nPropParam
  // The key the table hands the plug-in at start; a setting of the program
  // folder (tarnel.ini), never a value built into the program.
  std::string key;
};

struct PropUserArgs {
  std::string nickname;
  std::string name;
  uint8_t seat = 0;
  int16_t position = 0;
  bool flag = false;
  uint8_t sex = 0;
  std::string text;
  std::string face;
};

// GetSendBuff's outputs as the table keeps them between calls.
struct PropSendItem {
  uint64_t picture = 0;  // kept by the caller and passed back
  std::string text;
  std::vector<uint8_t> bytes;
  int16_t kind = -1;
  std::vector<int32_t> geometry;
  std::vector<int32_t> style;
};

struct PropChestLayout {
  std::array<std::array<int32_t, 2>, 15> chests{};
  std::array<int32_t, 2> centre{};
  std::array<std::array<int32_t, 2>, 4> seatTargets{};
  std::array<int32_t, 2> captionAnchor{};
  std::array<int16_t, 2> timing{};
  std::string closedPicture;  // path of an image file
  std::array<int32_t, 2> closedSize{};
  std::string openPicture;
  std::array<int32_t, 2> openSize{};
};

struct PropScore {
  std::array<std::string, 4> resultTexts;
  std::array<double, 4> amounts{};
  std::array<std::string, 4> titles;
  std::array<std::string, 4> items;
  int16_t result = 0;  // 1 = ready
};

class PropPlugin {
 public:
  virtual ~PropPlugin() = default;

  // Booleans and values: nullopt when the call failed.
  virtual std::optional<bool> Initdll(const PropInitArgs& args) = 0;
  virtual std::optional<bool> GetBaoInfo(PropChestLayout& layout) = 0;
  virtual std::optional<bool> SetUserinfo(const PropUserArgs& user) = 0;
  virtual std::optional<int16_t> CheckSendBuff() = 0;
  // Whether the plug-in needs the main tick's poll of its send buffer now
  // (items queued, work of its own under way). One that cannot tell is
  // polled on every tick.
  virtual bool WantsTick() { return true; }
  // Fills `item` in place (picture passed back, kind preset to -1 by the
  // caller). false when the call failed; `item` is then unchanged.
  virtual bool GetSendBuff(PropSendItem& item) = 0;
  // Fills `score` (the three arrays and the result). false when it failed.
  virtual bool GetScoreInfo(PropScore& score) = 0;

  // Calls without a result: false when the call failed.
  virtual bool ClearUser(int16_t position) = 0;
  virtual bool Rec_MSG(std::span<const uint8_t> msg) = 0;
  virtual bool rec_state(int16_t kind, bool on) = 0;
  virtual bool InitShowEnd() = 0;
  virtual bool ShowGif(int16_t which, bool on) = 0;
  virtual bool InitShowNext(bool newGame) = 0;
  virtual bool setbankstate(int16_t state) = 0;
  virtual bool SetKeyDown(int16_t key) = 0;
  virtual bool FixBuffPos() = 0;
  virtual bool UpdataMyProp(bool on) = 0;
  virtual bool InitExit(int16_t closing) = 0;
};

// Where the plug-in lives below the program folder.
inline constexpr const char* kPropPluginRelPath = "plugin/tools/PropDll.so";

// Loads the plug-in from `path` (absolute). nullptr, with the reason in
// *why, when the file is missing, not absolute, not a regular file, writable
// by group or others, owned by neither the user nor root, in a folder that
// is writable by group or others or owned by neither (or below a folder
// everyone may write without the sticky bit), fails to load,
// lacks the factory, or the factory fails: then the table runs without props.
// *retry (when given) is set only when the factory itself reported a failure:
// the object could not be made this time, but the file is sound and a later
// attempt may succeed. Every other refusal is final.
std::unique_ptr<PropPlugin> LoadPropPlugin(const std::string& path, std::string* why = nullptr,
                                           bool* retry = nullptr);

}  // namespace platform
