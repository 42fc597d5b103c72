/*
 * Carries out the items the prop plug-in queues and runs the prop caption's time-out.
 * RunQueuedItems asks CheckSendBuff for a count, fetches each item with GetSendBuff and passes it
 * to CarryOut, which by kind shows system text, places the LbProp caption, sends a message to the
 * server, or replays a click, key or hover on the table. TimerProp is shared: while the chest
 * count-up runs its ticks go to CountUpTick, otherwise they count the caption's ticks until it
 * hides.
 */
#include "props/prop_relay.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "chat/chat.h"
#include "chat/wrap.h"
#include "media/image_resource.h"
#include "platform/text.h"
#include "props/chest_show.h"
#include "props/prop_gate.h"
#include "session/rings.h"
#include "table/pictures.h"

namespace props {

using state::Client;
namespace ui = platform::ui;

namespace {

// Ticker lines keep the first 45 characters of a system text.
constexpr int kTickerChars = 45;

void ShowCaption(Client& c, const platform::PropSendItem& item) {
  ui::Label& lb = *c.MainForm.LbProp;
  // Style elements the plug-in left out count as 0.
  auto style = [&](size_t i) { return i < item.style.size() ? item.style[i] : 0; };
  // The label stays hidden while it is moved and restyled, and reappears on top (ZOrder 0) with
  // its new caption.
  lb.SetVisible(false);
  lb.Move(item.geometry[2], item.geometry[3], item.geometry[0], item.geometry[1]);
  if (style(2) > 0) lb.SetFontSize(style(2));
  // Only the low 24 bits of the plug-in's colour value are used.
  lb.SetForeColor(static_cast<ui::Color>(style(3)) & 0xFFFFFF);
  const int align = style(4);
  // Style 4: 1 is right, 2 is center, and any other value is left.
  lb.SetAlignment(align == 1   ? ui::Alignment::Right
                  : align == 2 ? ui::Alignment::Center
                               : ui::Alignment::Left);
  lb.SetCaption(item.text);
  lb.SetVisible(true);
  lb.ZOrder(0);
  // Without a positive interval and tick count the caption stays until
  // something replaces or clears it.
  if (style(1) >= 1 && style(0) >= 1) {
    c.MainForm.TimerProp.SetInterval(style(0));
    // The tick count is clamped to 32767 to fit the 16-bit captionTicks; e.g. style {500, 6} shows
    // the caption for six ticks of 500.
    c.props.captionTicks = static_cast<int16_t>(std::min(style(1), 32767));
    // Counting restarts, so a replacing caption gets its full time.
    c.props.captionCount = 0;
    c.props.captionShowing = true;
    c.MainForm.TimerProp.SetEnabled(true);
  }
}

// Each kind checks its own input and ignores a malformed item without a word; kinds outside 0-5 do
// nothing.
void CarryOut(Client& c, platform::PropSendItem& item) {
  table::MainForm& f = c.MainForm;
  switch (item.kind) {
    case 0:
      if (item.text.empty()) return;
      ShowSysText(c, item.text);
      item.text.clear();
      return;
    case 1:
      if (item.text.empty() || item.geometry.size() != 4) return;
      ShowCaption(c, item);
      item.text.clear();
      item.geometry.clear();
      item.style.clear();
      return;
    case 2:
      // A message for the server must be exactly kMsgLen bytes long; it is copied into a zeroed
      // Msg.
      if (item.bytes.size() != protocol::kMsgLen) return;
      {
        protocol::Msg msg{};
        std::copy(item.bytes.begin(), item.bytes.end(), msg.begin());
        session::SendMsg(c, msg);
      }
      return;
    case 3: {
      const auto n = TextNumber(item.text);
      // Kind 3 clicks only the heads of positions 1-3, while kind 5 hovers any of positions 0-3.
      if (n && *n >= 1 && *n <= 3 && f.Tou[*n] && f.Tou[*n]->on_click) f.Tou[*n]->on_click();
      return;
    }
    case 4: {
      const auto n = TextNumber(item.text);
      // Kind 4 hands the number to the canvas key handler as the key code, with shift 0.
      if (!n || !f.Pic1->on_key_down) return;
      int key = *n;
      f.Pic1->on_key_down(key, 0);
      return;
    }
    case 5: {
      const auto n = TextNumber(item.text);
      if (n && *n >= 0 && *n <= 3 && f.Tou[*n] && f.Tou[*n]->on_mouse_move)
        f.Tou[*n]->on_mouse_move(0, 0, 0, 0);
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::optional<int16_t> TextNumber(const std::string& text) {
  // The number at the start: blanks, a sign, digits and a fraction; a text
  // that starts otherwise reads 0, as the system's number reading does.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  }
  // Traced: "  12.5abc" keeps "12.5", which rounds to 12; "2.5" rounds to 2; "x" leaves an empty
  // number and reads 0.
  const std::string number = text.substr(i, j - i);
  const double v =
      (number.empty() || number == "+" || number == "-") ? 0.0 : std::strtod(number.c_str(), nullptr);
  const double r = std::nearbyint(v);  // the default rounding: halves to even
  // A rounded value outside the 16-bit range, e.g. "40000", gives nullopt.
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(r);
}

void AppendHistory(Client& c, const std::string& text) {
  ui::ListBox& history = *c.Talk.Text1;
  chat::WrapToList(history, text);
  chat::ScrollToEnd(history);
}

void ShowSysText(Client& c, const std::string& text) {
  AppendHistory(c, text);
  chat::PushTicker(c, platform::FirstChars(text, kTickerChars));
}

void RunQueuedItems(Client& c) {
  if (!c.props.g_bPropReady || !Active(c) || !c.props.plugin) return;
  std::optional<int16_t> count = c.props.plugin->CheckSendBuff();
  if (!count) return;
  // A count of 0 or below fetches nothing.
  for (int i = 1; i <= *count; ++i) {
    // Carrying out an item runs table handlers, so the gate is checked again before each fetch.
    if (!Active(c) || !c.props.plugin) break;
    platform::PropSendItem item;
    // The picture value goes into each fetch, and the value the fetch returns is kept for the next
    // one.
    item.picture = c.props.sendPicture;
    item.kind = -1;
    // A failed fetch ends this tick's items; the rest wait for the next.
    if (!c.props.plugin->GetSendBuff(item)) break;
    c.props.sendPicture = item.picture;
    CarryOut(c, item);
  }
}

void TimerProp_Timer(Client& c) {
  platform::Timer& timer = c.MainForm.TimerProp;
  // The timer stays off after the caption's last tick and after a count-up tick, which restarts it
  // itself; every other tick re-enables it.
  timer.SetEnabled(false);
  if (c.props.countUpRunning) {
    CountUpTick(c);
    return;
  }
  if (c.props.captionShowing) {
    ++c.props.captionCount;
    // With captionTicks 6, the sixth tick empties and hides the caption.
    if (c.props.captionCount >= c.props.captionTicks) {
      c.MainForm.LbProp->SetCaption("");
      c.MainForm.LbProp->SetVisible(false);
      c.props.captionCount = 0;
      c.props.captionShowing = false;
      return;
    }
  }
  timer.SetEnabled(true);
}

void Bank_MouseMove(Client& c) {
  // bankHover makes the hover picture load once per entry; the canvas move handler clears it and
  // restores the normal picture.
  if (c.props.bankHover) return;
  c.props.bankHover = true;
  table::LoadPic(c, c.MainForm.Bank, media::kBankHoverPicture);
}

void Bank_Click(Client& c) {
  if (Active(c) && c.props.plugin) c.props.plugin->setbankstate(0);
}

void Wealth_MouseMove(Client& c) {
  if (c.isWealthMutiple == 0) return;
  // The tooltip is rebuilt from lbwealth's current caption on each hover.
  const std::string tip = "财富加倍 ×" + c.MainForm.lbwealth->Caption();
  c.MainForm.Imgwealth->SetToolTipText(tip);
  c.MainForm.lbwealth->SetToolTipText(tip);
}

void WireProps(Client& c) {
  table::MainForm& f = c.MainForm;
  f.TimerProp.OnTimer([&c] { TimerProp_Timer(c); });
  f.Bank->on_mouse_move = [&c](int, int, int, int) { Bank_MouseMove(c); };
  f.Bank->on_click = [&c] { Bank_Click(c); };
  // Back on the canvas the bank shows its normal picture again; the canvas
  // keeps whatever else it does on a move.
  auto canvasMove = f.Pic1->on_mouse_move;
  f.Pic1->on_mouse_move = [&c, canvasMove](int b, int s, int x, int y) {
    if (canvasMove) canvasMove(b, s, x, y);
    if (c.props.bankHover) {
      c.props.bankHover = false;
      table::LoadPic(c, c.MainForm.Bank, media::kBankPicture);
    }
  };
  f.Imgwealth->on_mouse_move = [&c](int, int, int, int) { Wealth_MouseMove(c); };
  f.lbwealth->on_mouse_move = [&c](int, int, int, int) { Wealth_MouseMove(c); };
  // A money label acts as its player's head: whatever hovering the head
  // does, at the moment of the move.
  for (int i = 0; i < 4; ++i) {
    if (!f.Cash[i]) continue;
    // Each label captures its own position i, and the head's handler is looked up at the moment of
    // the move, so a handler set later is still used.
    f.Cash[i]->on_mouse_move = [&c, i](int b, int s, int x, int y) {
      ui::Image* head = c.MainForm.Tou[i];
      if (head && head->on_mouse_move) head->on_mouse_move(b, s, x, y);
    };
  }
}

}  // namespace props
