#include "props/prop_gate.h"

#include "platform/end_program.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "props/chest_show.h"
#include "props/prop_relay.h"
#include "results/settlement.h"
#include "session/rings.h"

namespace props {

using state::Client;

bool Active(const Client& c) {
  return c.Prop_GameDllState > 0;
}

namespace {
// The tick's plug-in steps: a plug-in call that raises an error ends that
// step for this tick, never the tick (the ending of the program still goes
// through).
template <typename F>
void Shielded(F step) {
  try {
    step();
  } catch (const platform::ProgramEnded&) {
    throw;
  } catch (...) {
  }
}

// The key handed to the plug-in at start, from the program folder's settings
// so that no key is built into the program.
std::string InitKey(const Client& c) {
  return c.services.files.Setting("Plugin", "InitKey");
}
}  // namespace

void StartPlugin(Client& c) {
  if (c.Prop_GameDllState != 0) return;
  // The table must have been entered (login or reconnection accepted).
  const std::string path = c.services.files.PluginFile();
  if (!c.g_bSeated || !c.services.loadPlugin || !platform::PathExists(path)) {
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
  // The bank belongs to a started plug-in.
  c.MainForm.Bank->SetVisible(true);
  c.MainForm.Bank->ZOrder(0);
  platform::PropChestLayout layout;
  std::optional<bool> bao = c.props.plugin->GetBaoInfo(layout);
  if (!bao) return;
  c.props.layout = layout;
  LoadChests(c);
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
    ShutDown(c, 0);
    c.Prop_GameDllState = -1;
  }
}

void ClearUser(Client& c, int p) {
  if (Active(c) && c.props.plugin) c.props.plugin->ClearUser(static_cast<int16_t>(p));
}

void ShutDown(Client& c, int closing) {
  const bool heldSettlement = c.g_bResultPending || c.props.endShowRunning;
  if (c.props.plugin) c.props.plugin->InitExit(static_cast<int16_t>(closing));
  c.props.g_bPropReady = false;
  c.Prop_GameDllState = 0;
  // Only a ready plug-in releases pending results: without it nothing would,
  // and a plug-in started later must not release this game's.
  c.g_bResultPending = false;
  EndShow(c);
  if (heldSettlement && closing == 0) SettleWithWhatIsKnown(c);
}

void SettleWithWhatIsKnown(Client& c) {
  if (!c.g_bSettling) return;
  c.g_bResultPending = false;
  c.props.resultInfoArrived = false;
  if (c.props.endShowRunning) EndShow(c);
  if (c.results.count == 0) {
    c.g_bSettling = false;
    return;
  }
  ShowAndNext(c);
}

void TableClosing(Client& c) {
  if (!Active(c) || !c.props.plugin) return;
  ShutDown(c, 1);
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
  HideChests(c);
  if (c.props.captionShowing || c.MainForm.LbProp->Visible()) {
    c.MainForm.LbProp->SetCaption("");
    c.MainForm.LbProp->SetVisible(false);
    c.props.captionShowing = false;
  }
  if (Active(c) && c.props.plugin) c.props.plugin->InitShowNext(true);
  c.props.amounts.fill(0);
  for (auto& t : c.props.resultTexts) t.clear();
  // An announcement whose results never came belongs to the last game.
  c.props.resultInfoArrived = false;
}

void ResultsArrived(Client& c) {
  // The announcement (type 46) comes before the last record and stays: it is
  // what lets the pending step ask for the results.
  c.g_bResultPending = true;
  c.props.endShowRunning = true;
  for (auto& t : c.props.resultTexts) t.clear();
  c.props.amounts.fill(0);
  for (auto& t : c.props.titles) t.clear();
  for (auto& t : c.props.items) t.clear();
  if (c.props.plugin) c.props.plugin->InitShowEnd();
}

void PollSendBuff(Client& c) {
  Shielded([&] { RunQueuedItems(c); });
}

void ReleaseStep(Client& c);

void ShowAndNext(Client& c) {
  results::ShowSettlement(c);
  if (c.props.plugin && Active(c)) c.props.plugin->InitShowNext(false);
}

void SettlementRelease(Client& c) {
  Shielded([&] { ReleaseStep(c); });
}

void ReleaseStep(Client& c) {
  if (!c.props.g_bPropReady || !c.g_bResultPending) return;
  if (c.Prop_GameDllState < 1) {
    c.g_bResultPending = false;
    results::ShowSettlement(c);
    return;
  }
  if (c.props.resultInfoArrived) {
    platform::PropScore score;
    // A failed call is a "not yet": the next tick asks again.
    if (!c.props.plugin || !c.props.plugin->GetScoreInfo(score) || score.result != 1) return;
    c.props.resultInfoArrived = false;
    c.g_bResultPending = false;
    c.props.chestOpened = false;
    c.props.resultTexts = score.resultTexts;
    c.props.amounts = score.amounts;
    c.props.titles = score.titles;
    c.props.items = score.items;
    if (c.Prop_GameDllState == 2)
      StartShow(c);
    else
      ShowAndNext(c);
    return;
  }
  c.g_bResultPending = false;
  ShowAndNext(c);
}

bool WantsTick(const Client& c) {
  if (!c.props.g_bPropReady) return false;
  if (c.g_bResultPending || c.props.countdownRunning) return true;
  return Active(c) && c.props.plugin && c.props.plugin->WantsTick();
}

void ChestCountdownStep(Client& c) {
  Shielded([&] { CountdownStep(c); });
}

}  // namespace props
