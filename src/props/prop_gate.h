// The gate in front of the prop plug-in: Prop_GameDllState decides whether
// any call reaches it (0 not started, -1 disabled, 1 active, 2 active with
// chests). Starting it, and the few calls the table makes around seating,
// leaving and the end of a game, live here; the relay of queued items and
// the bank are in prop_relay, the chest show in chest_show.
#pragma once

#include "state/client.h"

namespace props {

bool Active(const state::Client& c);  // Prop_GameDllState > 0

// The program folder's settings file; [Plugin] InitKey is the key handed to
// the plug-in's Initdll.
inline constexpr const char* kSettingsFile = "tarnel.ini";

// The start sequence, run by each player-information message while the state
// is 0: with the table entered and plugin/tools/PropDll.so present beside
// the program, create the object, set -1, Initdll (False: back to 0, object
// dropped), then GetBaoInfo decides 2 or 1. A missing or refused plug-in
// leaves the state at -1 and the game fully playable; a plug-in whose
// factory could not make the object leaves 0 (tried again next time).
void StartPlugin(state::Client& c);

// Registers the player at position p with the plug-in (when the object
// exists and the gold is above 0); a False answer shuts the plug-in down.
void SetUserinfo(state::Client& c, int p, const protocol::Msg& msg);
void ClearUser(state::Client& c, int p);
// The table is closing for this player: InitExit(1) when active.
void TableClosing(state::Client& c);
// A player left or the table ends while the end show runs: the plug-in's
// shut-down waits for the settlement; otherwise the table closes for it.
void DeferExitOrClose(state::Client& c);
// Hands a prop message (or any type the table does not know) to Rec_MSG
// while the plug-in is active.
void Rec_MSG(state::Client& c, const protocol::Msg& msg);
void rec_state(state::Client& c, int kind, bool on);
// Shuts the plug-in down and releases it (program end).
void Release(state::Client& c);
// InitExit(closing) and everything it ends on the table: TimerProp off, the
// countdown and count-up off, the chest images hidden and disabled, the prop
// caption emptied and hidden, no more item fetch; the state becomes 0. A
// game whose settlement the plug-in was holding (its results asked for, or
// its chest show running) settles at once with what is known when the table
// stays open (closing 0); a closing table shows no settlement.
void ShutDown(state::Client& c, int closing);
// Ends the wait for the results of a game that will not complete: the chest
// show (if one runs) ends and the settlement shows the records received, so
// that departures no longer wait in the receive ring. Nothing while no
// results are arriving.
void SettleWithWhatIsKnown(state::Client& c);

// New game (first deal of a game, state not 0): the chests and the prop
// caption of the last show go, InitShowNext(True) when active, and the last
// game's chest results are forgotten.
void PrepareNewGame(state::Client& c);
// The last result record has arrived while active: the end show runs.
void ResultsArrived(state::Client& c);
// Main tick step 10: fetches and carries out the plug-in's queued items
// (prop_relay).
void PollSendBuff(state::Client& c);
// Main tick step 11: releases the settlement, or starts the chest show, once
// the plug-in's results are ready.
void SettlementRelease(state::Client& c);
// The settlement, then InitShowNext(False) when active: the end of every
// end show that has no chests (left) to show.
void ShowAndNext(state::Client& c);
// Main tick step 12: one step of the chest countdown (chest_show).
void ChestCountdownStep(state::Client& c);
// Whether steps 10-12 would act on a tick now: the plug-in wants its poll,
// a settlement waits for release, or the chest countdown runs.
bool WantsTick(const state::Client& c);

}  // namespace props
