#include "props/chest_show.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "chat/wrap.h"
#include "platform/gif.h"
#include "platform/plugin.h"
#include "platform/text.h"
#include "props/prop_gate.h"
#include "props/prop_relay.h"
#include "wire/message.h"

namespace props {

using state::Client;
namespace ui = platform::ui;

namespace {

constexpr int kChests = 15;
constexpr int kFlySteps = 5;
constexpr int kFlyStepMs = 37;
// Main ticks in one second of the countdown (50 ms ticks).
constexpr int kTicksPerSecond = 20;
constexpr int kCountdownSeconds = 5;
// The caption's columns are 14 pixels wide; one line is 30 pixels high.
constexpr int kColumnPx = 14;
constexpr int kLinePx = 30;
constexpr ui::Color kYellow = ui::Rgb(255, 255, 0);
// How long the final caption stands, with the open chests at home, before
// the settlement opens: long enough to read who won which chest.
constexpr int kHoldMs = 2000;
// The caption's font: its lines are 25 pixels apart at full size (two lines
// in the 50-pixel start caption, 30 pixels a line in the count-up).
constexpr double kCaptionFont = 15;

const char* const kPickText = "请选择一个宝箱打开";
const char* const kWaitOthersText = "请等待其他玩家打开宝箱";
const char* const kWaitText = "请等待玩家打开宝箱";

// A picture the plug-in names: a plain file name in its own folder
// (plugin/tools beside the program). A name that could lead anywhere else
// (a separator, "..", a leading dot) is not read.
ui::PicturePtr LoadPluginPicture(const Client& c, const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.' || name.find("..") != std::string::npos)
    return nullptr;
  for (char ch : name) {
    const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                    ch == '_' || ch == '-' || ch == '.';
    if (!ok) return nullptr;
  }
  const std::string path = c.services.files.plugin + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::gif::Options options;
  options.firstFrameOnly = true;
  auto gif = platform::gif::Decode(bytes, options);
  if (!gif || gif->frames.empty() || gif->width <= 0 || gif->height <= 0) return nullptr;
  return ui::Picture::FromRgba(gif->width, gif->height, std::move(gif->frames.front().rgba), -1, name);
}

ui::Image* Chest(Client& c, int i) {
  return i >= 0 && i < kChests ? c.MainForm.ImgProp[i] : nullptr;
}

double Random(Client& c) {
  if (c.props.random) return c.props.random();
  static thread_local std::mt19937 rng{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// The nearest whole number to 4 x a uniform number: a chest 0-4.
int PickChest(Client& c) {
  return std::clamp(static_cast<int>(std::nearbyint(4.0 * Random(c))), 0, 4);
}

bool HasPrize(const Client& c, int p) {
  return !c.props.titles[p].empty() || !c.props.items[p].empty();
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find('|', start);
    out.push_back(s.substr(start, bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

std::string PadLeft(const std::string& s, int width) {
  const int n = static_cast<int>(s.size());
  return n >= width ? s : std::string(width - n, ' ') + s;
}

void PlaceCaption(Client& c, const std::string& caption, int width, int height) {
  ui::Label& lb = *c.MainForm.LbProp;
  const auto& anchor = c.props.layout.captionAnchor;
  lb.SetAlignment(ui::Alignment::Center);
  lb.SetFontSize(c.g_ScaleX >= 1.0f ? kCaptionFont : kCaptionFont * c.g_ScaleX);
  lb.SetFontBold(true);
  lb.SetForeColor(kYellow);
  lb.Move(anchor[0] - width / 2, anchor[1], width, height);
  lb.SetCaption(caption);
  lb.SetVisible(true);
  lb.ZOrder(0);
}

// Shows the chests of group k at their places, closed.
void PlaceGroup(Client& c, int k, bool enabled) {
  const auto& l = c.props.layout;
  for (int i = 5 * k; i < 5 * k + 5; ++i) {
    ui::Image* img = Chest(c, i);
    if (!img) continue;
    img->SetPicture(c.props.closedPicture);
    img->Move(l.chests[i][0], l.chests[i][1], l.closedSize[0], l.closedSize[1]);
    img->SetEnabled(enabled);
    img->SetVisible(true);
    img->ZOrder(0);
  }
}

// Moves a picture in five steps, letting window events run for 37 ms after
// each (the other clients' windows keep drawing, a click still arrives).
void MoveInSteps(Client& c, ui::Image& img, int x1, int y1) {
  const int x0 = img.Left(), y0 = img.Top();
  for (int s = 1; s <= kFlySteps; ++s) {
    img.Move(x0 + s * (x1 - x0) / kFlySteps, y0 + s * (y1 - y0) / kFlySteps);
    c.loop.PumpFor(kFlyStepMs);
  }
}

void FlyToCentre(Client& c, int i) {
  ui::Image* img = Chest(c, i);
  if (!img) return;
  img->SetEnabled(false);
  for (int j = (i / 5) * 5; j < (i / 5) * 5 + 5; ++j) {
    ui::Image* other = Chest(c, j);
    if (j == i || !other || !other->Visible()) continue;
    other->SetVisible(false);
    other->SetEnabled(false);
  }
  const auto& l = c.props.layout;
  MoveInSteps(c, *img, l.centre[0] - l.closedSize[0] / 2, l.centre[1] - l.closedSize[1] / 2);
  img->SetVisible(false);
}

void FlyHome(Client& c, int i, int seat) {
  ui::Image* img = Chest(c, i);
  if (!img || seat < 0 || seat > 3) return;
  const auto& l = c.props.layout;
  img->SetPicture(c.props.openPicture);
  img->Move(l.centre[0] - l.openSize[0] / 2, l.centre[1] - l.openSize[1] / 2, l.openSize[0], l.openSize[1]);
  img->SetVisible(true);
  img->ZOrder(0);
  MoveInSteps(c, *img, l.seatTargets[seat][0], l.seatTargets[seat][1]);
}

void PrepareResultCaption(Client& c) {
  auto& s = c.props;
  s.widestName = 0;
  for (int p = 0; p < 4; ++p) {
    s.names[p] = s.titles[p];
    s.widestName = std::max(s.widestName, platform::DisplayWidth(s.names[p]));
  }
  s.increments.fill(0);
  s.running.fill(0);
  int lines = 0, widestItem = 0;
  double largest = 0;
  const int steps = std::max<int>(s.steps, 1);
  for (int p = 0; p < 4; ++p) {
    if (s.amounts[p] > 0) {
      largest = std::max(largest, s.amounts[p]);
      s.increments[p] = static_cast<float>(s.amounts[p] / steps);
      lines += 2;
    }
    if (!s.items[p].empty())
      for (const std::string& item : Split(s.items[p])) {
        widestItem = std::max(widestItem, platform::DisplayWidth(item));
        ++lines;
      }
  }
  const int height = lines < 3 ? 50 : kLinePx * lines;
  s.digits = static_cast<int>(protocol::FormatAmount(largest).size());
  const int w = s.digits + s.widestName;
  const int width = kColumnPx * ((w > widestItem ? w : widestItem) + 4);
  PlaceCaption(c, "", width, height);
}

void StartCountUp(Client& c) {
  platform::Timer& timer = c.MainForm.TimerProp;
  timer.SetEnabled(false);
  timer.SetInterval(std::max<int>(c.props.layout.timing[0], 1));
  c.props.step = 0;
  c.props.steps = c.props.layout.timing[1];
  c.props.countUpRunning = true;
  c.props.captionShowing = false;
  PrepareResultCaption(c);
  timer.SetEnabled(true);
}

void Opened(Client& c) {
  // Window events ran while the chest flew: the show may have ended meanwhile
  // (plug-in shut down, the game settled without it). Nothing more to open.
  if (!c.props.endShowRunning) return;
  for (int p = 0; p < 4; ++p) {
    ui::Image* img = Chest(c, c.props.chosen[p]);
    if (!img) continue;
    img->SetVisible(false);
    img->SetEnabled(false);
  }
  if (c.Prop_GameDllState == 2 && c.props.plugin) c.props.plugin->ShowGif(1, true);
  StartCountUp(c);
}

void FinishCountUp(Client& c) {
  auto& s = c.props;
  s.countUpRunning = false;
  s.step = 0;
  std::string caption;
  auto addLine = [&](const std::string& line) {
    if (!caption.empty()) caption += "\n";
    caption += line;
    AppendHistory(c, line);
  };
  for (int p = 0; p < 4; ++p) {
    if (s.amounts[p] != 0)
      addLine(s.names[p] + PadLeft(protocol::FormatAmount(s.amounts[p]), s.digits) + "金币");
    if (!s.items[p].empty())
      for (const std::string& item : Split(s.items[p])) addLine(item);
  }
  c.MainForm.LbProp->SetCaption(caption);
  // The ticker holds one line per element: the caption's lines side by side.
  std::string tickerLine = caption;
  std::replace(tickerLine.begin(), tickerLine.end(), '\n', ' ');
  if (!tickerLine.empty()) chat::PushTicker(c, tickerLine);
  if (c.Prop_GameDllState >= 1 && c.props.plugin) c.props.plugin->ShowGif(1, false);
  if (s.chosen[0] == -1) {
    for (int l = 1; l <= 3; ++l)
      if (s.chosen[l] != -1) FlyHome(c, s.chosen[l], l);
  } else {
    FlyHome(c, s.chosen[0], 0);
  }
  // The game may have settled while the chests flew home (window events ran):
  // once per game.
  if (!s.endShowRunning) return;
  // The settlement window would cover the caption at once: it waits.
  s.settlementHeld = true;
  if (!s.holdTimer) s.holdTimer = std::make_unique<platform::Timer>(c.loop, [&c] { EndHold(c); });
  s.holdTimer->SetEnabled(false);
  s.holdTimer->SetInterval(kHoldMs);
  s.holdTimer->SetEnabled(true);
}

}  // namespace

void LoadChests(Client& c) {
  table::MainForm& f = c.MainForm;
  c.props.closedPicture = LoadPluginPicture(c, c.props.layout.closedPicture);
  c.props.openPicture = LoadPluginPicture(c, c.props.layout.openPicture);
  // Without its picture a chest still shows, as a plain box of its size.
  if (!c.props.closedPicture)
    c.props.closedPicture =
        ui::Picture::Solid(std::max(c.props.layout.closedSize[0], 1),
                           std::max(c.props.layout.closedSize[1], 1), 0xFF8B5A2B, "chest");
  if (!c.props.openPicture) c.props.openPicture = c.props.closedPicture;
  for (int i = 1; i < kChests; ++i) f.ImgProp[i] = f.form.LoadElement<ui::Image>("ImgProp", i);
  c.props.chestImages = kChests - 1;
  for (int i = 0; i < kChests; ++i) {
    if (!f.ImgProp[i]) continue;
    f.ImgProp[i]->on_click = [&c, i] { ImgProp_Click(c, i); };
  }
  HideChests(c);
}

void HideChests(Client& c) {
  for (ui::Image* img : c.MainForm.ImgProp) {
    if (!img) continue;
    img->SetVisible(false);
    img->SetEnabled(false);
  }
}

void EndShow(Client& c) {
  c.MainForm.TimerProp.SetEnabled(false);
  c.props.countdownRunning = false;
  c.props.countUpRunning = false;
  c.props.captionShowing = false;
  HideChests(c);
  c.MainForm.LbProp->SetCaption("");
  c.MainForm.LbProp->SetVisible(false);
  // A show that ended while its settlement was held still has its
  // settlement: the game's results are all known by then.
  EndHold(c);
}

void EndHold(Client& c) {
  if (c.props.holdTimer) c.props.holdTimer->SetEnabled(false);
  if (!c.props.settlementHeld) return;
  c.props.settlementHeld = false;
  ShowAndNext(c);
}

void StartShow(Client& c) {
  auto& s = c.props;
  c.MainForm.LbProp->SetCaption("");
  s.chosen.fill(-1);
  int j = -1;
  for (int p = 0; p < 4 && j < 0; ++p)
    if (HasPrize(c, p)) j = p;
  if (j < 0) {
    ShowAndNext(c);
    return;
  }
  std::string text;
  if (j > 0) {
    int k = 0;
    for (int l = 1; l <= 3; ++l) {
      if (!HasPrize(c, l)) continue;
      PlaceGroup(c, k, false);
      s.chosen[l] = static_cast<int16_t>(5 * k + PickChest(c));
      ++k;
    }
    text = kWaitOthersText;
  } else {
    PlaceGroup(c, 0, true);
    text = kPickText;
  }
  PlaceCaption(c, text + "\n" + std::to_string(kCountdownSeconds), platform::DisplayWidth(text) * kColumnPx,
               50);
  s.countdownRunning = true;
  s.countdownTicks = 0;
  s.secondsLeft = kCountdownSeconds;
  s.captionShowing = false;
  c.MainForm.TimerProp.SetEnabled(false);
}

void CountdownStep(Client& c) {
  auto& s = c.props;
  if (!s.countdownRunning) return;
  if (++s.countdownTicks < kTicksPerSecond) return;
  s.countdownTicks = 0;
  --s.secondsLeft;
  if (s.chestOpened) {
    s.countdownRunning = false;
    return;
  }
  ui::Label& lb = *c.MainForm.LbProp;
  if (s.amounts[0] <= 0 && s.items[0].empty()) {
    lb.SetCaption(std::string(kWaitText) + "\n" + std::to_string(s.secondsLeft));
    if (s.secondsLeft <= 2) {
      s.countdownRunning = false;
      OpenOthers(c);
    }
  } else {
    lb.SetCaption(std::string(kPickText) + "\n" + std::to_string(s.secondsLeft));
    if (s.secondsLeft < 1) {
      s.countdownRunning = false;
      OpenChest(c, PickChest(c));
    }
  }
}

void ImgProp_Click(Client& c, int i) {
  if (c.Prop_GameDllState == 2) {
    if (c.props.chestOpened) return;
    c.props.chestOpened = true;
    OpenChest(c, i);
    return;
  }
  // The plug-in has gone: its chests go with it.
  HideChests(c);
}

void OpenChest(Client& c, int chest) {
  c.props.chosen[0] = static_cast<int16_t>(chest);
  FlyToCentre(c, chest);
  Opened(c);
}

void OpenOthers(Client& c) {
  for (int l = 1; l <= 3; ++l)
    if (c.props.chosen[l] != -1) FlyToCentre(c, c.props.chosen[l]);
  Opened(c);
}

void CountUpTick(Client& c) {
  auto& s = c.props;
  if (++s.step < s.steps) {
    std::string caption;
    for (int p = 0; p < 4; ++p) {
      if (s.amounts[p] == 0) continue;
      if (!caption.empty()) caption += "\n";
      caption +=
          s.names[p] + PadLeft(protocol::FormatAmount(std::nearbyint(s.running[p])), s.digits) + "金币";
      s.running[p] += s.increments[p];
    }
    c.MainForm.LbProp->SetCaption(caption);
    c.MainForm.TimerProp.SetEnabled(true);
    return;
  }
  FinishCountUp(c);
}

}  // namespace props
