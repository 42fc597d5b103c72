#include "props/prop_gate.h"

#include <sys/stat.h>

#include "platform/ini.h"
#include "results/settlement.h"
#include "session/rings.h"

namespace props {

using session::Client;

bool Active(const Client& c) {
  return c.Prop_GameDllState > 0;
}

namespace {
// The key handed to the plug-in at start, from the program folder's settings
// so that no key is built into the program.
std::string InitKey(const Client& c) {
  platform::classIniFile settings;
  settings.INIFileName = c.services.programFolder + "/" + kSettingsFile;
  return settings.GetIniKey("Plugin", "InitKey");
}
}  // namespace

void StartPlugin(Client& c) {
  if (c.Prop_GameDllState != 0) return;
  // The table must have been entered (login or reconnection accepted).
  const std::string path = c.services.programFolder + "/" + platform::kPropPluginRelPath;
  struct stat st {};
  if (!c.g_bSeated || !c.services.loadPlugin || ::stat(path.c_str(), &st) != 0) {
    c.Prop_GameDllState = -1;
    return;
  }
  bool retry = false;
  std::unique_ptr<platform::PropPlugin> plugin = c.services.loadPlugin(path, &c.props.lastError, &retry);
  if (!plugin) {
    // A plug-in that could not make its object this time is tried again on
    // the next player-information message; no usable file disables props.
    c.Prop_GameDllState = retry ? 0 : -1;
    return;
  }
  c.props.plugin = std::move(plugin);
  c.Prop_GameDllState = -1;
  platform::PropInitArgs args;
  args.user = c.g_strUser;
  args.pass = c.g_strPass;
  args.window = 1;
  args.screenMode = c.g_ScaleX >= 1.0f ? 1 : 2;
  args.param = c.g_nPropParam;
  args.key = InitKey(c);
  std::optional<bool> init = c.props.plugin->Initdll(args);
  if (!init) return;  // an error raised here leaves -1: play goes on without props
  if (!*init) {
    c.Prop_GameDllState = 0;
    c.props.plugin.reset();
    return;
  }
  c.props.g_bPropReady = true;
  platform::PropChestLayout layout;
  std::optional<bool> bao = c.props.plugin->GetBaoInfo(layout);
  if (!bao) return;
  c.Prop_GameDllState = *bao ? 2 : 1;
}

void SetUserinfo(Client& c, int p, const protocol::Msg& msg) {
  if (!c.props.plugin || p < 0 || p > 3) return;
  if (c.userinfo[p].gold <= 0) return;
  platform::PropUserArgs u;
  u.nickname = c.userinfo[p].nickname;
  u.name = c.custom[p].name;
  u.seat = c.custom[p].seat;
  u.position = static_cast<int16_t>(p);
  u.flag = protocol::ReadAmountLE(msg, 88) != 0;
  u.sex = c.userinfo[p].sex;
  u.text = protocol::ReadGbkString(msg, 184, 24);
  u.face = c.userinfo[p].face;
  std::optional<bool> ok = c.props.plugin->SetUserinfo(u);
  if (ok && !*ok) {
    c.props.plugin->InitExit(0);
    c.props.g_bPropReady = false;
    c.Prop_GameDllState = -1;
  }
}

void ClearUser(Client& c, int p) {
  if (Active(c) && c.props.plugin) c.props.plugin->ClearUser(static_cast<int16_t>(p));
}

void TableClosing(Client& c) {
  if (!Active(c) || !c.props.plugin) return;
  c.props.plugin->InitExit(1);
  c.props.g_bPropReady = false;
  c.Prop_GameDllState = 0;
}

void DeferExitOrClose(Client& c) {
  if (c.props.endShowRunning)
    c.props.deferredExit = true;
  else
    TableClosing(c);
}

void Rec_MSG(Client& c, const protocol::Msg& msg) {
  if (Active(c) && c.props.plugin) c.props.plugin->Rec_MSG(msg);
}

void rec_state(Client& c, int kind, bool on) {
  if (Active(c) && c.props.plugin) c.props.plugin->rec_state(static_cast<int16_t>(kind), on);
}

void Release(Client& c) {
  TableClosing(c);
  c.props.plugin.reset();
  c.props.g_bPropReady = false;
}

void PrepareNewGame(Client& c) {
  if (Active(c) && c.props.plugin) c.props.plugin->InitShowNext(true);
}

void ResultsArrived(Client& c) {
  c.g_bResultPending = true;
  c.props.endShowRunning = true;
  c.props.resultInfoArrived = false;
  if (c.props.plugin) c.props.plugin->InitShowEnd();
}

void PollSendBuff(Client& c) {
  if (!c.props.g_bPropReady || !Active(c) || !c.props.plugin) return;
  std::optional<int16_t> count = c.props.plugin->CheckSendBuff();
  if (!count) return;
  for (int i = 0; i < *count; ++i) {
    if (!Active(c) || !c.props.plugin) break;
    platform::PropSendItem item;
    if (!c.props.plugin->GetSendBuff(item)) break;
    if (item.bytes.size() == protocol::kMsgLen) {
      protocol::Msg msg{};
      std::copy(item.bytes.begin(), item.bytes.end(), msg.begin());
      session::SendMsg(c, msg);
    }
  }
}

namespace {
void ShowAndNext(Client& c) {
  results::ShowSettlement(c);
  if (c.props.plugin && Active(c)) c.props.plugin->InitShowNext(false);
}
}  // namespace

void SettlementRelease(Client& c) {
  if (!c.props.g_bPropReady || !c.g_bResultPending) return;
  if (c.Prop_GameDllState < 1) {
    c.g_bResultPending = false;
    results::ShowSettlement(c);
    return;
  }
  if (c.props.resultInfoArrived) {
    platform::PropScore score;
    if (!c.props.plugin || !c.props.plugin->GetScoreInfo(score) || score.result != 1) return;
    c.props.resultInfoArrived = false;
    c.g_bResultPending = false;
    // The chest game of the props issue starts here when the state is 2;
    // until it exists the settlement follows at once, as when no position
    // has a chest to open.
    ShowAndNext(c);
    return;
  }
  c.g_bResultPending = false;
  ShowAndNext(c);
}

void ChestCountdownStep(Client&) {}

}  // namespace props
