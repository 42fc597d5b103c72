// A prop plug-in for the loader tests: records calls, echoes messages
// handed to Rec_MSG back as queued items, and fails where told to.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/prop_plugin_abi.h"

namespace {

struct Plugin {
  std::deque<std::vector<uint8_t>> queue;
  bool brokenNext = false;  // the next GetSendBuff reports an impossible length
  std::string& log = allLog;
  static inline std::string allLog;  // what every instance was asked, in order
};

Plugin* P(void* h) {
  return static_cast<Plugin*>(h);
}

void Copy(char* dst, size_t cap, const std::string& s) {
  std::snprintf(dst, cap, "%s", s.c_str());
}

int32_t Initdll(void* h, const TarnelPropInit* a, int32_t* ok) {
  if (std::strcmp(a->user, "fail") == 0) return 1;  // the call itself fails
  P(h)->log += "Initdll(" + std::string(a->user) + "," + a->caller + "," + a->key + "," +
               std::to_string(a->screenMode) + "," + std::to_string(a->param) + ");";
  *ok = std::strcmp(a->pass, "secret") == 0;
  return 0;
}

int32_t GetBaoInfo(void*, TarnelPropChestLayout* l, int32_t* ok) {
  for (int i = 0; i < TARNEL_PROP_CHESTS; ++i) {
    l->chests[i][0] = 100 + i;
    l->chests[i][1] = 200 + i;
  }
  l->centre[0] = 512;
  l->centre[1] = 384;
  l->seatTargets[3][1] = 77;
  l->timing[0] = 50;
  l->timing[1] = 20;
  Copy(l->closedPicture, sizeof l->closedPicture, "chest.gif");
  l->openSize[0] = 64;
  *ok = 1;
  return 0;
}

int32_t SetUserinfo(void* h, const TarnelPropUser* u, int32_t* ok) {
  P(h)->log += "SetUserinfo(" + std::string(u->nickname) + "," + u->name + "," + std::to_string(u->seat) +
               "," + std::to_string(u->position) + "," + std::to_string(u->flag) + "," +
               std::to_string(u->sex) + "," + u->text + "," + u->face + ");";
  *ok = u->position != 3;
  return 0;
}

int32_t ClearUser(void* h, int16_t p) {
  // A badly written plug-in: an exception where only a status may come back.
  if (p == 77) throw std::runtime_error("plug-in fault");
  if (p > 3) return 1;
  P(h)->log += "ClearUser(" + std::to_string(p) + ");";
  return 0;
}

int32_t Rec_MSG(void* h, const uint8_t* msg, int32_t len) {
  if (len != 272) return 1;
  if (msg[3] == 99) P(h)->brokenNext = true;
  P(h)->queue.emplace_back(msg, msg + len);
  return 0;
}

int32_t CheckSendBuff(void* h, int16_t* n) {
  *n = static_cast<int16_t>(P(h)->queue.size());
  return 0;
}

int32_t GetSendBuff(void* h, TarnelPropSendItem* it) {
  Plugin* p = P(h);
  if (p->queue.empty()) return 1;
  auto msg = p->queue.front();
  p->queue.pop_front();
  it->picture += 1;
  it->kind = 2;
  std::memcpy(it->bytes, msg.data(), msg.size());
  it->bytesLen = p->brokenNext ? 99999 : static_cast<int32_t>(msg.size());
  p->brokenNext = false;
  Copy(it->text, sizeof it->text, "道具");
  it->geometry[0] = 10;
  it->geometry[1] = 20;
  it->geometryLen = 2;
  it->styleLen = 0;
  return 0;
}

int32_t GetScoreInfo(void*, TarnelPropScore* s, int16_t* result) {
  Copy(s->resultTexts[1], sizeof s->resultTexts[1], "a|b");
  s->amounts[2] = 12.5;
  // No terminating zero: the reader must stop at the buffer's end.
  std::memset(s->items[3], 'z', sizeof s->items[3]);
  *result = 1;
  return 0;
}

int32_t Simple(void*) {
  return 0;
}
int32_t RecState(void* h, int16_t kind, int32_t on) {
  P(h)->log += "rec_state(" + std::to_string(kind) + "," + std::to_string(on) + ");";
  return 0;
}
int32_t WithShort(void*, int16_t) {
  return 0;
}
int32_t ShowGif(void*, int16_t, int32_t) {
  return 0;
}
int32_t WithBool(void*, int32_t) {
  return 0;
}
int32_t NoTicks(void*, int32_t* wants) {
  *wants = 0;
  return 0;
}
int32_t InitExit(void* h, int16_t closing) {
  P(h)->log += "InitExit(" + std::to_string(closing) + ");";
  return 0;
}
void Release(void* h) {
  delete P(h);
}

}  // namespace

// The test reads the calls the plug-in saw through this second export.
extern "C" __attribute__((visibility("default"))) const char* TestPropPluginLog() {
  return Plugin::allLog.c_str();
}

extern "C" __attribute__((visibility("default"))) int32_t TarnelPropCreate(uint32_t version,
                                                                           TarnelPropMethods* m) {
  if (version != TARNEL_PROP_ABI_VERSION) return 1;
  // Lets a test see a factory that cannot make its object this time.
  if (std::getenv("TEST_PROP_PLUGIN_CREATE_FAILS")) return 2;
  *m = TarnelPropMethods{};
  m->abiVersion = TARNEL_PROP_ABI_VERSION;
  m->size = sizeof *m;
  m->handle = new Plugin;
  m->Initdll = Initdll;
  m->GetBaoInfo = GetBaoInfo;
  m->SetUserinfo = SetUserinfo;
  m->ClearUser = ClearUser;
  m->Rec_MSG = Rec_MSG;
  m->CheckSendBuff = CheckSendBuff;
  m->GetSendBuff = GetSendBuff;
  m->rec_state = RecState;
  m->InitShowEnd = Simple;
  m->GetScoreInfo = GetScoreInfo;
  m->ShowGif = ShowGif;
  m->InitShowNext = WithBool;
  m->setbankstate = WithShort;
  m->SetKeyDown = WithShort;
  m->FixBuffPos = nullptr;  // left out: calling it must fail cleanly
  m->UpdataMyProp = WithBool;
  m->InitExit = InitExit;
  m->Release = Release;
  // Lets a test see the interface tables of other builds: "current" fills
  // the optional WantsTick; "before-wants-tick" reports the table of the
  // build before it (WantsTick still filled, which that build could not
  // have done); "other-version" and "larger" an interface this table is not.
  if (const char* abi = std::getenv("TEST_PROP_PLUGIN_ABI")) {
    m->WantsTick = NoTicks;
    if (std::strcmp(abi, "before-wants-tick") == 0) m->size = static_cast<uint32_t>(offsetof(TarnelPropMethods, WantsTick));
    const bool other = std::strcmp(abi, "other-version") == 0, larger = std::strcmp(abi, "larger") == 0;
    if (other) m->abiVersion = TARNEL_PROP_ABI_VERSION + 1;
    if (larger) m->size = static_cast<uint32_t>(sizeof *m + sizeof(void*));
    if (other || larger) {
      // The loader leaves a table it refuses alone, Release included.
      delete P(m->handle);
      m->handle = nullptr;
    }
  }
  return 0;
}
