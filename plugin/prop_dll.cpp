// PropDll: the project's prop plug-in, loaded by the table client from
// plugin/tools/PropDll.so beside the program. It speaks only the C interface
// of prop_plugin_abi.h and knows nothing else of the client.
//
// What it does: it keeps the players the table registers, reads the chest
// results the game server announces after a game (type 46, see
// server/README.md "Props"), queues a caption and a system line when they
// come, answers GetScoreInfo with each display position's chest (amount,
// name line, item lines and the settlement's result text), supplies the
// chest layout for the screen size and the two chest pictures, and answers a
// click on the bank with the chest gold won at this table.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "platform/prop_plugin_abi.h"
#include "wire/seat_mask.h"

namespace {

constexpr int kMsgLen = 272;
constexpr uint8_t kChestResults = 46;

struct User {
  bool present = false;
  std::string nickname;
  uint8_t seat = 0;  // seat mask
};

struct Item {
  int16_t kind = -1;
  std::string text;
  int32_t geometry[4] = {};
  int32_t style[5] = {};
};

struct Chests {
  bool announced = false;
  uint64_t amount[4] = {};  // by seat index
  uint8_t grade[4] = {};
  uint8_t doubled[4] = {};
};

struct PropDll {
  bool started = false;
  double scale = 1.0;
  User users[4];  // by display position
  std::deque<Item> queue;
  Chests chests;
  double won = 0;  // chest gold of the local player at this table
  int opened = 0;
};

PropDll* P(void* h) {
  return static_cast<PropDll*>(h);
}

// Nothing may unwind across the interface: a failure inside a method (out of
// memory) is a failed call.
template <typename F>
int32_t Guard(F body) {
  try {
    return body();
  } catch (...) {
    return 1;
  }
}

void Copy(char* dst, size_t cap, const std::string& s) {
  std::snprintf(dst, cap, "%s", s.c_str());
}

int32_t Scaled(const PropDll& d, int v) {
  return static_cast<int32_t>(v * d.scale + 0.5);
}

uint64_t ReadU64LE(const uint8_t* m, int off) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v * 256 + m[off + i];
  return v;
}

std::string Amount(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

const char* GradeName(int grade) {
  return grade == 3 ? "金宝箱" : grade == 2 ? "银宝箱" : "铜宝箱";
}

// The display position of a seat: from the player registered there, else
// counted from the local player's seat.
int PositionOf(const PropDll& d, int seat) {
  for (int p = 0; p < 4; ++p)
    if (d.users[p].present && protocol::SeatOfMask(d.users[p].seat) == seat) return p;
  if (!d.users[0].present) return -1;
  const int own = protocol::SeatOfMask(d.users[0].seat);
  return own < 0 ? -1 : (seat - own + 4) % 4;
}

void QueueText(PropDll& d, const std::string& text) {
  Item it;
  it.kind = 0;
  it.text = text;
  d.queue.push_back(it);
}

void QueueCaption(PropDll& d, const std::string& text, int seconds) {
  Item it;
  it.kind = 1;
  it.text = text;
  const int w = 360, h = 40;
  it.geometry[0] = Scaled(d, w);
  it.geometry[1] = Scaled(d, h);
  it.geometry[2] = Scaled(d, 512 - w / 2);
  it.geometry[3] = Scaled(d, 250);
  it.style[0] = 100;           // interval, ms
  it.style[1] = seconds * 10;  // ticks
  it.style[2] = 16;            // font size
  it.style[3] = 0x00FFFF;      // yellow (0xBBGGRR)
  it.style[4] = 2;             // centred
  d.queue.push_back(it);
}

// ---- Methods -------------------------------------------------------------------

int32_t Initdll(void* h, const TarnelPropInit* a, int32_t* ok) {
  PropDll& d = *P(h);
  // Screen mode 2 is the reduced table (layout scale 0.78125).
  d.scale = a->screenMode == 2 ? 0.78125 : 1.0;
  d.started = true;
  *ok = 1;
  return 0;
}

int32_t GetBaoInfo(void* h, TarnelPropChestLayout* l, int32_t* ok) {
  const PropDll& d = *P(h);
  // Three rows of five chests across the middle of the table; group 0 (the
  // local player's when he won) nearest to him.
  constexpr int kW = 72, kH = 60, kGap = 20;
  constexpr int kRowTop[3] = {380, 290, 200};
  const int left0 = 512 - (5 * kW + 4 * kGap) / 2;
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 5; ++i) {
      l->chests[5 * g + i][0] = Scaled(d, left0 + i * (kW + kGap));
      l->chests[5 * g + i][1] = Scaled(d, kRowTop[g]);
    }
  l->centre[0] = Scaled(d, 512);
  l->centre[1] = Scaled(d, 340);
  // Beside each player's panel, where the ready mark stands between games.
  constexpr int kSeat[4][2] = {{400, 600}, {60, 200}, {600, 80}, {890, 200}};
  for (int p = 0; p < 4; ++p) {
    l->seatTargets[p][0] = Scaled(d, kSeat[p][0]);
    l->seatTargets[p][1] = Scaled(d, kSeat[p][1]);
  }
  l->captionAnchor[0] = Scaled(d, 512);
  l->captionAnchor[1] = Scaled(d, 128);
  l->timing[0] = 50;  // count-up tick, ms
  l->timing[1] = 20;  // count-up steps: one second
  Copy(l->closedPicture, sizeof l->closedPicture, "chest_closed.gif");
  l->closedSize[0] = Scaled(d, kW);
  l->closedSize[1] = Scaled(d, kH);
  Copy(l->openPicture, sizeof l->openPicture, "chest_open.gif");
  l->openSize[0] = Scaled(d, 80);
  l->openSize[1] = Scaled(d, 72);
  *ok = 1;
  return 0;
}

int32_t SetUserinfo(void* h, const TarnelPropUser* u, int32_t* ok) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    if (u->position < 0 || u->position > 3) {
      *ok = 1;  // nothing to keep, but no reason to stop the props
      return 0;
    }
    User& user = d.users[u->position];
    user.present = true;
    user.nickname = u->nickname ? u->nickname : "";
    user.seat = u->seat;
    *ok = 1;
    return 0;
  });
}

int32_t ClearUser(void* h, int16_t position) {
  if (position >= 0 && position <= 3) P(h)->users[position] = User{};
  return 0;
}

int32_t Rec_MSG(void* h, const uint8_t* msg, int32_t len) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    if (!msg || len != kMsgLen) return 1;
    if (msg[3] != kChestResults) return 0;  // other prop messages carry nothing for this plug-in
    Chests c;
    int winners = 0;
    for (int s = 0; s < 4; ++s) {
      c.amount[s] = ReadU64LE(msg, 16 + 8 * s);
      c.grade[s] = std::min<uint8_t>(msg[48 + s], 3);
      c.doubled[s] = msg[52 + s];
      if (c.amount[s] > 0) ++winners;
    }
    if (winners == 0) return 0;
    c.announced = true;
    d.chests = c;
    QueueCaption(d, "赢家获得宝箱！", 2);
    QueueText(d, "本局" + std::to_string(winners) + "位赢家各得一个宝箱");
    return 0;
  });
}

int32_t CheckSendBuff(void* h, int16_t* n) {
  *n = static_cast<int16_t>(std::min<size_t>(P(h)->queue.size(), 100));
  return 0;
}

// Items are queued only inside the table's calls: the poll has work exactly
// while the queue holds some.
int32_t WantsTick(void* h, int32_t* wants) {
  *wants = P(h)->queue.empty() ? 0 : 1;
  return 0;
}

int32_t GetSendBuff(void* h, TarnelPropSendItem* out) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    if (d.queue.empty()) {
      out->kind = -1;
      return 0;
    }
    const Item it = d.queue.front();
    d.queue.pop_front();
    out->kind = it.kind;
    Copy(out->text, sizeof out->text, it.text);
    out->bytesLen = 0;
    out->geometryLen = it.kind == 1 ? 4 : 0;
    out->styleLen = it.kind == 1 ? 5 : 0;
    for (int i = 0; i < 4; ++i) out->geometry[i] = it.geometry[i];
    for (int i = 0; i < 5; ++i) out->style[i] = it.style[i];
    return 0;
  });
}

int32_t rec_state(void*, int16_t, int32_t) {
  return 0;
}

int32_t InitShowEnd(void*) {
  return 0;
}

int32_t GetScoreInfo(void* h, TarnelPropScore* score, int16_t* result) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    *result = 0;
    if (!d.chests.announced) return 0;
    for (int s = 0; s < 4; ++s) {
      const int p = PositionOf(d, s);
      if (p < 0 || d.chests.amount[s] == 0) continue;
      const double amount = static_cast<double>(d.chests.amount[s]);
      const std::string name =
          d.users[p].present && !d.users[p].nickname.empty() ? d.users[p].nickname : "玩家";
      score->amounts[p] = amount;
      Copy(score->titles[p], sizeof score->titles[p], name + " ");
      std::string items = std::string("开出") + GradeName(d.chests.grade[s]);
      if (d.chests.doubled[s] >= 2) items += "|本局 ×" + std::to_string(d.chests.doubled[s]) + "，宝箱加倍";
      Copy(score->items[p], sizeof score->items[p], items);
      // The settlement lists it in dark blue (0xBBGGRR 0x800000).
      Copy(score->resultTexts[p], sizeof score->resultTexts[p],
           std::string("宝箱：") + GradeName(d.chests.grade[s]) + " +" + Amount(amount) + "金币08388608");
      if (p == 0) d.won += amount;
    }
    d.chests = Chests{};
    *result = 1;
    return 0;
  });
}

int32_t ShowGif(void* h, int16_t, int32_t on) {
  if (on) ++P(h)->opened;
  return 0;
}

int32_t InitShowNext(void* h, int32_t newGame) {
  // A new game forgets results that were never asked for.
  if (newGame) P(h)->chests = Chests{};
  return 0;
}

int32_t setbankstate(void* h, int16_t state) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    if (state == 0)
      QueueText(d, "宝箱银行：本桌已开" + std::to_string(d.opened) + "个宝箱，共得" + Amount(d.won) + "金币");
    return 0;
  });
}

int32_t SetKeyDown(void*, int16_t) {
  return 0;
}

int32_t FixBuffPos(void*) {
  return 0;
}

int32_t UpdataMyProp(void*, int32_t) {
  return 0;
}

int32_t InitExit(void* h, int16_t) {
  PropDll& d = *P(h);
  d.queue.clear();
  d.chests = Chests{};
  for (User& u : d.users) u = User{};
  return 0;
}

void Release(void* h) {
  delete P(h);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t TarnelPropCreate(uint32_t abiVersion,
                                                                           TarnelPropMethods* out) {
  if (abiVersion != TARNEL_PROP_ABI_VERSION || !out) return 1;
  PropDll* d = new (std::nothrow) PropDll;
  if (!d) return 1;
  *out = TarnelPropMethods{};
  out->abiVersion = TARNEL_PROP_ABI_VERSION;
  out->size = sizeof(TarnelPropMethods);
  out->handle = d;
  out->Initdll = Initdll;
  out->GetBaoInfo = GetBaoInfo;
  out->SetUserinfo = SetUserinfo;
  out->ClearUser = ClearUser;
  out->Rec_MSG = Rec_MSG;
  out->CheckSendBuff = CheckSendBuff;
  out->GetSendBuff = GetSendBuff;
  out->rec_state = rec_state;
  out->InitShowEnd = InitShowEnd;
  out->GetScoreInfo = GetScoreInfo;
  out->ShowGif = ShowGif;
  out->InitShowNext = InitShowNext;
  out->setbankstate = setbankstate;
  out->SetKeyDown = SetKeyDown;
  out->FixBuffPos = FixBuffPos;
  out->UpdataMyProp = UpdataMyProp;
  out->InitExit = InitExit;
  out->Release = Release;
  out->WantsTick = WantsTick;
  return 0;
}
