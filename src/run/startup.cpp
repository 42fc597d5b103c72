/*
 * Starts the table window. It takes a per-user instance lock, resets the shared Client flags and
 * counters, lays out and wires the windows, and reads the lobby's '$'-separated launch line. It
 * then builds the login message and starts a direct or SOCKS5 connection before showing the form.
 * Each refusal seen here ends through platform::EndProgram, mostly after handing the hall back
 * with RestoreHall. Shutdown releases the props, the window procedure and the sounds before it
 * unloads the forms.
 */
#include "run/startup.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "chat/chat.h"
#include "dialogs/window_services.h"
#include "media/table_sounds.h"
#include "platform/end_program.h"
#include "platform/text.h"
#include "props/prop_gate.h"
#include "props/prop_relay.h"
#include "protocol/table_state.h"
#include "results/result_windows.h"
#include "session/hall.h"
#include "session/proxy.h"
#include "session/rings.h"
#include "session/sys_line.h"
#include "table/layout.h"

namespace run {

namespace {

// Exit code of a refused start; the orderly shutdown ends with 0.
constexpr int kStartFailure = 1;

// Strips spaces, tabs, CR and LF at both ends, so "  12\r\n" becomes "12". All-blank text gives an
// empty string.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::optional<double> ToDouble(const std::string& field) {
  const std::string t = Trim(field);
  if (t.empty()) return std::nullopt;
  // Decimal only: sign, digits, point, exponent. strtod would also take hex,
  // "inf" and "nan".
  for (char ch : t)
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.' || ch == 'e' ||
          ch == 'E'))
      return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The whole text must be consumed and the value must be finite. "1-2" passes the character
  // filter but strtod stops at the minus, and "1e400" sets ERANGE; both are refused.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int16_t> ToInt16(const std::string& field) {
  std::optional<double> v = ToDouble(field);
  if (!v) return std::nullopt;
  const double r = std::nearbyint(*v);  // half to even, the default rounding mode
  // The range is checked on the rounded value and before the cast. "32767.6" rounds to 32768 and
  // is refused.
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<int16_t>(r);
}

std::optional<uint16_t> ToPort(const std::string& field) {
  std::optional<double> v = ToDouble(field);
  if (!v) return std::nullopt;
  const double r = std::nearbyint(*v);
  // "-0.4" rounds to negative zero, which is not below 0.0, so it converts to port 0.
  if (r < 0.0 || r > 65535.0) return std::nullopt;
  return static_cast<uint16_t>(r);
}

bool ParseCommandLine(Client& c, const std::string& line) {
  std::string s = Trim(line);
  c.commandLine = s;
  // A line that does not end in '$' is read as a watch line; an empty line is not.
  c.g_bWatch = !s.empty() && s.back() != '$';
  // Each round takes the text before the next '$'. Once none is left, the rest is taken whole and
  // every later field sees empty text, which the numeric fields refuse, so a line with fewer than
  // fifteen fields fails. Fields past the fifteenth are ignored.
  for (int field = 1; field <= 15; ++field) {
    const size_t j = s.find('$');
    const std::string text = j == std::string::npos ? s : s.substr(0, j);
    s = j == std::string::npos ? std::string() : s.substr(j + 1);
    auto number = [&](int16_t& out) {
      std::optional<int16_t> v = ToInt16(text);
      if (!v) return false;
      out = *v;
      return true;
    };
    auto port = [&](uint16_t& out) {
      std::optional<uint16_t> v = ToPort(text);
      if (!v) return false;
      out = *v;
      return true;
    };
    switch (field) {
      case 1:
      case 2:
        // One byte per character into a 16-byte field of the login.
        if (!protocol::IsSingleByteText(text) || text.size() > 16) return false;
        (field == 1 ? c.g_strUser : c.g_strPass) = text;
        break;
      case 3: c.g_strServerIP = text; break;
      case 4:
        if (!port(c.g_nServerPort)) return false;
        break;
      case 5: {
        c.roomName = text;
        platform::ui::Label* loc = c.MainForm.Location;
        loc->SetCaption(text);
        // The scale setting comes first, and the shortening below works from it: on a scaled-down
        // window a name of more than 10 characters ends at size 8.
        if (c.g_ScaleX < 1.0f) loc->SetFontSize(10);
        if (platform::CharCount(text) > 10) loc->SetFontSize(loc->FontSize() - 2);
        if (c.g_bWatch) {
          // In watch mode the whole remainder after the fifth field, not just the next field, must
          // convert as one number.
          std::optional<double> g = ToDouble(s);
          if (!g) return false;
          c.userinfo[0].valueG = *g;
        }
        break;
      }
      case 6:
        if (!number(c.g_nProxyType)) return false;
        break;
      case 7: c.g_strProxyIP = text; break;
      case 8:
        if (!port(c.g_nProxyPort)) return false;
        break;
      case 9:
      case 10:
        // Each length is kept in one byte, hence the 255 limit.
        if (text.size() > 255) return false;
        (field == 9 ? c.g_strProxyUser : c.g_strProxyPass) = text;
        (field == 9 ? c.proxyUserLen : c.proxyPassLen) = static_cast<uint8_t>(text.size());
        break;
      case 11: {
        std::optional<double> v = ToDouble(text);
        if (!v) return false;
        // Hall mode is on only for a value equal to 1, so "1", "01" and "1.0" all turn it on and
        // "2" does not.
        c.g_bHallMode = *v == 1.0;
        break;
      }
      case 12: c.g_strHallTitle = text; break;
      case 13: c.g_strTableCaption = text; break;
      case 14:
        if (!number(c.Prop_swicth)) return false;
        break;
      case 15:
        if (!number(c.g_nPropParam)) return false;
        break;
    }
  }
  if (!c.g_bHallMode) c.g_strHallTitle = "Quillmere";
  c.custom[0].name = c.g_strUser;
  return true;
}

Msg BuildLoginMsg(const Client& c) {
  Msg m{};
  // Msg{} zeroes every byte, so a name shorter than 16 leaves zero padding. The bound of 16 keeps
  // each copy inside its field even without the parser's check.
  m[3] = 18;
  m[14] = 1;
  for (size_t i = 0; i < c.g_strUser.size() && i < 16; ++i) m[16 + i] = static_cast<uint8_t>(c.g_strUser[i]);
  for (size_t i = 0; i < c.g_strPass.size() && i < 16; ++i) m[32 + i] = static_cast<uint8_t>(c.g_strPass[i]);
  return m;
}

void Form_Load(Client& c, const std::string& commandLine) {
  table::MainForm& f = c.MainForm;
  // 1.
  session::ResetRings(c);
  // 2. One table client per user.
  platform::InstanceLock::Attempt lock =
      platform::InstanceLock::TryAcquire(c.services.runtimeFolder, "tarnel");
  // A second copy warns, hands the hall back and ends with code 1.
  if (lock.heldElsewhere) {
    c.messageBoxes.Show("警告", "Tarnel已经运行！");
    session::RestoreHall(c);
    platform::EndProgram(kStartFailure);
  }
  // The lock moves into the session, so it stays held as long as the session keeps it.
  c.session.instanceLock = std::move(lock.lock);
  try {
    // 3.
    c.g_bAway = false;
    c.g_nPlayTime = 10;
    c.g_bBossKey = false;
    c.g_bSettling = false;
    c.g_bShuffle = false;
    // 4.
    f.WebBrowser1->SetVisible(false);
    f.WebBrowser2->SetVisible(false);
    // 5.
    table::ChooseWindowSize(c);
    // 6.
    c.Send_Flag = c.Recv_Flag = c.Login_Flag = c.Blink_Flag = false;
    c.Disconnect_Flag = c.Clock_Flag = c.Ready_Flag = false;
    c.tickCount.fill(0);
    c.g_bLoginSent = false;
    c.g_nIdleTicks = 0;
    c.g_nJoinCount = 0;
    c.g_bTableCleared = false;
    c.g_bReady = false;
    c.tableUi.g_nBlinkCount = 0;
    c.g_bPlayed = 0;
    c.g_bShuffling = false;
    c.g_bShuffleAnim = false;
    c.tableUi.shuffleStep = 0;
    // 7.
    c.g_bMusic = true;
    c.g_bSound = true;
    media::OpenSoundsAndPlayStart(c);
    // 8.
    table::LayoutTable(c);
    // The settlement and record windows, and the buttons that open them.
    results::WireResults(c);
    // The chat box, the chat buttons and windows, the avatars' whispers.
    chat::WireChat(c);
    // The prop plug-in's caption, bank, hovers and chest show.
    props::WireProps(c);
    // 9.
    f.TimerShuffle.SetEnabled(false);
    f.LblShuffle->SetVisible(false);
    f.ImgShuffle->SetVisible(false);
    f.WebBrowser2->SetVisible(false);
    // 10.
    if (Trim(commandLine).empty()) {
      c.messageBoxes.Show("警告", "本游戏需从游戏大厅中启动！");
      platform::EndProgram(kStartFailure);
    }
    // A malformed line hands the hall back and ends without a message, unlike the empty line
    // above, which only warns.
    if (!ParseCommandLine(c, commandLine)) {
      session::RestoreHall(c);
      platform::EndProgram(kStartFailure);
    }
    // 11.
    session::SysLine(c, 0, "正在连接服务器...");
    // 12.
    f.TimerBong.SetEnabled(false);
    c.g_bSockReady = true;
    // 13.
    c.session.LoginMsg = BuildLoginMsg(c);
    // 14.
    if (c.g_nProxyType == 0) {
      // Only the direct path enables the timer and raises Login_Flag in this function. Proxy types
      // other than 0 and 5 take neither branch.
      c.Winsock1.SetRemoteHost(c.g_strServerIP);
      c.Winsock1.SetRemotePort(c.g_nServerPort);
      c.Winsock1.Connect();
      f.TimerBong.SetEnabled(true);
      c.Login_Flag = true;
      // Counter 2 is the one the timer checks against Login_Flag, so the login step waits a full
      // interval from the connect call.
      c.tickCount[2] = 0;
    } else if (c.g_nProxyType == 5) {
      c.Login_Flag = false;
      session::ConnectToSock5Server(c);
    }
    // 15.
    session::RestoreHall(c);
    // 16.
    f.form.Show();
    table::LayoutPlayArea(c);
    // 17.
    if (c.g_bHallMode) {
      // Hall mode sets the clock to 0 and turns on away and the boss key after the form is shown,
      // overriding the values from step 3.
      f.form.SetCaption(c.g_strTableCaption);
      f.lcaption->SetCaption(c.g_strTableCaption);
      c.g_nPlayTime = 0;
      c.g_bAway = true;
      c.g_bBossKey = true;
    }
    // 18.
    c.custom[0].seat = 0;
    // 19.
    dialogs::InstallTableWndProc(c);
  } catch (const platform::ProgramEnded&) {
    // ProgramEnded is rethrown first, so an EndProgram inside the try still ends the program
    // rather than reaching the std::exception handler below.
    throw;
  } catch (const std::exception&) {
    session::RestoreHall(c);
    platform::EndProgram(kStartFailure);
  }
}

void Form_Unload(Client& c) {
  props::Release(c);
  dialogs::RestoreWndProc(c);
  media::StopAllSounds(c);
  // Chat windows are found by their caption among all open forms; then the fixed forms unload, the
  // main form among them.
  for (platform::ui::Form* form : c.desktop.Forms())
    if (form->Caption() == "speakbox") form->Unload();
  for (platform::ui::Form* form :
       {&c.frmExit.form, &c.frmOtherExit.form, &c.frmReconnect.form, &c.Hero.form, &c.huifu.form,
        &c.Information.form, &c.Score.form, &c.Talk.form, &c.VosSet.form, &c.MainForm.form, &c.rule.form})
    form->Unload();
  platform::EndProgram(0);
}

void Form_Activate(Client& c) { c.MainForm.Chat->SetFocus(); }

}  // namespace run
