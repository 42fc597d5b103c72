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

// The chest show's place on the table (design pixels of the full table,
// 1024 x 768, scaled for the reduced one). The table keeps the middle for
// the played cards and the settlement window (480 x 360, centred on the
// window), the clock and the ready marks beside each panel, the hand at the
// bottom; what is left of the green is the lower left, between the left
// player's played cards (down to 428) and the bottom bar (651), left of the
// settlement window (272). The caption stands there with the chests under
// it while they are picked; an open chest rests under its owner's panel in
// the top bar, or beside the local player's panel.
constexpr int kAreaLeft = 0, kAreaRight = 272;
constexpr int kCaptionTop = 432;
constexpr int kChestW = 48, kChestH = 40, kChestGap = 6, kRowGap = 6;
constexpr int kFirstRowTop = 490;  // under the two-line countdown caption
constexpr int kOpenW = 64, kOpenH = 58;
constexpr int kRest[4][2] = {{290, 574}, {150, 112}, {600, 112}, {760, 112}};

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

// The chest with its doubling: "金宝箱", "铜宝箱×2".
std::string ChestName(const Chests& c, int seat) {
  std::string s = GradeName(c.grade[seat]);
  if (c.doubled[seat] >= 2) s += "×" + std::to_string(c.doubled[seat]);
  return s;
}

// The name as the caption shows it: cut to `columns`, whole characters only,
// so that the caption keeps to the width left of the settlement window.
std::string ShortName(const std::string& name, int columns) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < name.size();) {
    const unsigned char ch = static_cast<unsigned char>(name[i]);
    const size_t len = ch < 0x80 ? 1 : ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC0 ? 2 : 1;
    const int w = ch < 0x80 ? 1 : 2;
    if (used + w > columns) break;
    out.append(name, i, len);
    used += w;
    i += len;
  }
  return out;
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
  // Where the show's caption will stand.
  it.geometry[0] = Scaled(d, kAreaRight - kAreaLeft);
  it.geometry[1] = Scaled(d, 40);
  it.geometry[2] = Scaled(d, kAreaLeft);
  it.geometry[3] = Scaled(d, kCaptionTop);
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
  // Three rows of five chests, group 0 (the local player's when he won) on
  // top, nearest the caption that asks him to pick.
  const int rowWidth = 5 * kChestW + 4 * kChestGap;
  const int left0 = (kAreaLeft + kAreaRight - rowWidth) / 2;
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 5; ++i) {
      l->chests[5 * g + i][0] = Scaled(d, left0 + i * (kChestW + kChestGap));
      l->chests[5 * g + i][1] = Scaled(d, kFirstRowTop + g * (kChestH + kRowGap));
    }
  // A chest opens in the middle of its rows.
  l->centre[0] = Scaled(d, (kAreaLeft + kAreaRight) / 2);
  l->centre[1] = Scaled(d, kFirstRowTop + (3 * kChestH + 2 * kRowGap) / 2);
  for (int p = 0; p < 4; ++p) {
    l->seatTargets[p][0] = Scaled(d, kRest[p][0]);
    l->seatTargets[p][1] = Scaled(d, kRest[p][1]);
  }
  l->captionAnchor[0] = Scaled(d, (kAreaLeft + kAreaRight) / 2);
  l->captionAnchor[1] = Scaled(d, kCaptionTop);
  l->timing[0] = 50;  // count-up tick, ms
  l->timing[1] = 20;  // count-up steps: one second
  Copy(l->closedPicture, sizeof l->closedPicture, "chest_closed.gif");
  l->closedSize[0] = Scaled(d, kChestW);
  l->closedSize[1] = Scaled(d, kChestH);
  Copy(l->openPicture, sizeof l->openPicture, "chest_open.gif");
  l->openSize[0] = Scaled(d, kOpenW);
  l->openSize[1] = Scaled(d, kOpenH);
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

// The caption's name lines are cut to this many columns: with the amount,
// the caption (14 pixels a column, 4 columns of margin) stays within the
// 272 pixels left of the settlement window.
constexpr int kNameColumns = 8;

int32_t GetScoreInfo(void* h, TarnelPropScore* score, int16_t* result) {
  return Guard([&]() -> int32_t {
    PropDll& d = *P(h);
    *result = 0;
    if (!d.chests.announced) return 0;
    int winners = 0;
    for (int s = 0; s < 4; ++s)
      if (PositionOf(d, s) >= 0 && d.chests.amount[s] > 0) ++winners;
    // The caption takes 30 pixels a line, two for each winner's amount and
    // one for each item line: the chest's line fits under the amounts on the
    // full table for up to two winners; otherwise the settlement's line
    // names the chest.
    const bool chestLines = d.scale >= 1.0 && winners <= 2;
    for (int s = 0; s < 4; ++s) {
      const int p = PositionOf(d, s);
      if (p < 0 || d.chests.amount[s] == 0) continue;
      const double amount = static_cast<double>(d.chests.amount[s]);
      const std::string name =
          d.users[p].present && !d.users[p].nickname.empty() ? d.users[p].nickname : "玩家";
      score->amounts[p] = amount;
      Copy(score->titles[p], sizeof score->titles[p], ShortName(name, kNameColumns) + " ");
      Copy(score->items[p], sizeof score->items[p], chestLines ? ChestName(d.chests, s) : "");
      // One short line in the settlement's column, in dark blue (0xBBGGRR
      // 0x800000).
      Copy(score->resultTexts[p], sizeof score->resultTexts[p],
           ChestName(d.chests, s) + " +" + Amount(amount) + "08388608");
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
