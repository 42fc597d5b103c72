#include "platform/plugin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/prop_plugin_abi.h"

namespace platform {

namespace {

// A text the plug-in wrote into a fixed buffer: up to its zero byte, or the
// whole buffer when it forgot one.
template <size_t N>
std::string FromBuffer(const char (&buf)[N]) {
  return std::string(buf, strnlen(buf, N));
}

class DlPropPlugin final : public PropPlugin {
 public:
  DlPropPlugin(void* lib, const TarnelPropMethods& m) : lib_(lib), m_(m) {}
  ~DlPropPlugin() override {
    if (m_.Release) {
      try {
        m_.Release(m_.handle);
      } catch (...) {
        // Nothing of a plug-in's failure may unwind out of the table.
      }
    }
    dlclose(lib_);
  }

  std::optional<bool> Initdll(const PropInitArgs& a) override {
    if (!m_.Initdll) return std::nullopt;
    TarnelPropInit init{a.user.c_str(), a.pass.c_str(), "DLL",  a.window,
                        a.key.c_str(),  a.screenMode,   a.param};
    int32_t ok = 0;
    if (Invoke(m_.Initdll, &init, &ok) != 0) return std::nullopt;
    return ok != 0;
  }

  std::optional<bool> GetBaoInfo(PropChestLayout& out) override {
    if (!m_.GetBaoInfo) return std::nullopt;
    TarnelPropChestLayout l{};
    int32_t ok = 0;
    if (Invoke(m_.GetBaoInfo, &l, &ok) != 0) return std::nullopt;
    for (size_t i = 0; i < out.chests.size(); ++i) out.chests[i] = {l.chests[i][0], l.chests[i][1]};
    out.centre = {l.centre[0], l.centre[1]};
    for (size_t i = 0; i < out.seatTargets.size(); ++i)
      out.seatTargets[i] = {l.seatTargets[i][0], l.seatTargets[i][1]};
    out.captionAnchor = {l.captionAnchor[0], l.captionAnchor[1]};
    out.timing = {l.timing[0], l.timing[1]};
    out.closedPicture = FromBuffer(l.closedPicture);
    out.closedSize = {l.closedSize[0], l.closedSize[1]};
    out.openPicture = FromBuffer(l.openPicture);
    out.openSize = {l.openSize[0], l.openSize[1]};
    return ok != 0;
  }

  std::optional<bool> SetUserinfo(const PropUserArgs& u) override {
    if (!m_.SetUserinfo) return std::nullopt;
    TarnelPropUser user{u.nickname.c_str(), u.name.c_str(), u.seat,         u.position,
                        u.flag ? 1 : 0,     u.sex,          u.text.c_str(), u.face.c_str()};
    int32_t ok = 0;
    if (Invoke(m_.SetUserinfo, &user, &ok) != 0) return std::nullopt;
    return ok != 0;
  }

  bool WantsTick() override {
    if (!m_.WantsTick) return true;
    int32_t wants = 1;
    return Invoke(m_.WantsTick, &wants) != 0 || wants != 0;
  }

  std::optional<int16_t> CheckSendBuff() override {
    if (!m_.CheckSendBuff) return std::nullopt;
    int16_t n = 0;
    if (Invoke(m_.CheckSendBuff, &n) != 0) return std::nullopt;
    return n;
  }

  bool GetSendBuff(PropSendItem& item) override {
    if (!m_.GetSendBuff) return false;
    // The item lives on the heap: its buffers are a few kilobytes.
    auto raw = std::make_unique<TarnelPropSendItem>();
    raw->picture = item.picture;
    raw->kind = item.kind;
    if (Invoke(m_.GetSendBuff, raw.get()) != 0) return false;
    // Lengths outside the buffers mean a broken plug-in: the call failed.
    auto inRange = [](int32_t n, int32_t cap) { return n >= 0 && n <= cap; };
    if (!inRange(raw->bytesLen, TARNEL_PROP_MSG_MAX) || !inRange(raw->geometryLen, TARNEL_PROP_ARRAY_MAX) ||
        !inRange(raw->styleLen, TARNEL_PROP_ARRAY_MAX))
      return false;
    item.picture = raw->picture;
    item.text = FromBuffer(raw->text);
    item.bytes.assign(raw->bytes, raw->bytes + raw->bytesLen);
    item.kind = raw->kind;
    item.geometry.assign(raw->geometry, raw->geometry + raw->geometryLen);
    item.style.assign(raw->style, raw->style + raw->styleLen);
    return true;
  }

  bool GetScoreInfo(PropScore& score) override {
    if (!m_.GetScoreInfo) return false;
    auto raw = std::make_unique<TarnelPropScore>();
    int16_t result = 0;
    if (Invoke(m_.GetScoreInfo, raw.get(), &result) != 0) return false;
    for (int p = 0; p < 4; ++p) {
      score.resultTexts[p] = FromBuffer(raw->resultTexts[p]);
      score.amounts[p] = raw->amounts[p];
      score.titles[p] = FromBuffer(raw->titles[p]);
      score.items[p] = FromBuffer(raw->items[p]);
    }
    score.result = result;
    return true;
  }

  bool ClearUser(int16_t position) override { return Call(m_.ClearUser, position); }
  bool Rec_MSG(std::span<const uint8_t> msg) override {
    if (!m_.Rec_MSG) return false;
    return Invoke(m_.Rec_MSG, msg.data(), static_cast<int32_t>(msg.size())) == 0;
  }
  bool rec_state(int16_t kind, bool on) override { return Call(m_.rec_state, kind, on ? 1 : 0); }
  bool InitShowEnd() override { return Call(m_.InitShowEnd); }
  bool ShowGif(int16_t which, bool on) override { return Call(m_.ShowGif, which, on ? 1 : 0); }
  bool InitShowNext(bool newGame) override { return Call(m_.InitShowNext, newGame ? 1 : 0); }
  bool setbankstate(int16_t state) override { return Call(m_.setbankstate, state); }
  bool SetKeyDown(int16_t key) override { return Call(m_.SetKeyDown, key); }
  bool FixBuffPos() override { return Call(m_.FixBuffPos); }
  bool UpdataMyProp(bool on) override { return Call(m_.UpdataMyProp, on ? 1 : 0); }
  bool InitExit(int16_t closing) override { return Call(m_.InitExit, closing); }

 private:
  // Every call into the plug-in goes through here: a C++ exception that a
  // plug-in lets escape (which its interface forbids) is a failed call and
  // never unwinds into the table.
  template <typename Fn, typename... Args>
  int32_t Invoke(Fn fn, Args... args) {
    try {
      return fn(m_.handle, args...);
    } catch (...) {
      return -1;
    }
  }
  template <typename Fn, typename... Args>
  bool Call(Fn fn, Args... args) {
    return fn && Invoke(fn, args...) == 0;
  }

  void* lib_;
  TarnelPropMethods m_;
};

// Whoever may write the folder holding the plug-in, or a folder above it,
// can put another file in its place. The plug-in's own folder must be the
// user's or root's and writable by nobody else; a folder above it may be
// open to everyone only with the sticky bit (as /tmp is), where no one can
// rename what another owns. A folder above that is writable by its group is
// accepted: with a umask of 002 every folder of a checkout is, and the group
// is the user's own. "" when the folders are sound, else the reason.
std::string UnsafeFolder(const std::string& file) {
  // The folder that really holds the file, through any symbolic link.
  char resolved[PATH_MAX];
  if (!realpath(file.c_str(), resolved)) return std::strerror(errno);
  std::string folder = resolved;
  folder = folder.rfind('/') == 0 ? "/" : folder.substr(0, folder.rfind('/'));
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
  if (st.st_uid != getuid() && st.st_uid != 0) return "folder " + folder + " owned by another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "folder " + folder + " writable by group or others";
  while (folder != "/") {
    const size_t slash = folder.rfind('/');
    folder = slash == 0 ? "/" : folder.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) return "folder " + folder + " writable by everyone";
  }
  return "";
}

}  // namespace

std::unique_ptr<PropPlugin> LoadPropPlugin(const std::string& path, std::string* why, bool* retry) {
  if (retry) *retry = false;
  auto refuse = [&](const std::string& reason) -> std::unique_ptr<PropPlugin> {
    if (why) *why = path + ": " + reason;
    return nullptr;
  };
  if (path.empty() || path[0] != '/') return refuse("not an absolute path");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(errno == ENOENT ? "missing" : std::strerror(errno));
  struct stat st {};
  auto refuseFd = [&](const std::string& reason) {
    close(fd);
    return refuse(reason);
  };
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuseFd("not a regular file");
  if (st.st_uid != getuid() && st.st_uid != 0) return refuseFd("owned by another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return refuseFd("writable by group or others");
  if (std::string folder = UnsafeFolder(path); !folder.empty()) return refuseFd(folder);
  // Loaded by its path (the loader matches already-loaded objects by name,
  // so a /proc/self/fd name could stand for an earlier file); afterwards the
  // path must still name the file that passed the checks.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    return refuseFd(std::string("cannot load: ") + (e ? e : "?"));
  }
  struct stat now {};
  bool same = stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
  close(fd);
  if (!same) {
    dlclose(lib);
    return refuse("replaced while loading");
  }
  auto create = reinterpret_cast<TarnelPropCreateFn>(dlsym(lib, TARNEL_PROP_FACTORY));
  if (!create) {
    dlclose(lib);
    return refuse("no " TARNEL_PROP_FACTORY);
  }
  TarnelPropMethods m{};
  int32_t created = -1;
  try {
    created = create(TARNEL_PROP_ABI_VERSION, &m);
  } catch (...) {
    m = TarnelPropMethods{};  // half filled, perhaps: nothing of it is used
  }
  if (created != 0) {
    dlclose(lib);
    if (retry) *retry = true;
    return refuse("factory failed");
  }
  // A table without the optional WantsTick at its end is the same interface.
  constexpr uint32_t kWithoutWantsTick = offsetof(TarnelPropMethods, WantsTick);
  if (m.size == kWithoutWantsTick) m.WantsTick = nullptr;
  if (m.abiVersion != TARNEL_PROP_ABI_VERSION ||
      (m.size != sizeof(TarnelPropMethods) && m.size != kWithoutWantsTick)) {
    // With another layout even Release cannot be trusted: leave the object.
    dlclose(lib);
    return refuse("interface version differs");
  }
  return std::make_unique<DlPropPlugin>(lib, m);
}

}  // namespace platform
