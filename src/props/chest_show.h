// The treasure-chest show between the end of a game and its settlement:
// five closed chests per winner, a five-second countdown to pick one, the
// chosen chest flying to the middle, the winnings counting up in the prop
// caption, the open chests flying home, two seconds to read the caption,
// then the settlement.
#pragma once

#include "state/client.h"

namespace props {

// At plug-in start: the chest pictures named by the layout, and chest images
// ImgProp(1..14), hidden and disabled, with their click handlers.
void LoadChests(state::Client& c);
// Hides and disables every chest image.
void HideChests(state::Client& c);
// Ends whatever part of the show runs (InitExit): timer, countdown and
// count-up off, chests and caption hidden; a settlement held for the final
// caption is shown.
void EndShow(state::Client& c);

// The results are in (GetScoreInfo answered 1, state 2): the chests of the
// winners, or the settlement when nobody won anything.
void StartShow(state::Client& c);
// Main tick: one tick of the countdown while it runs.
void CountdownStep(state::Client& c);
// A click on ImgProp(i).
void ImgProp_Click(state::Client& c, int i);
// TimerProp while the count-up runs.
void CountUpTick(state::Client& c);
// The final caption has stood its time: the settlement (once).
void EndHold(state::Client& c);

// Opens the local player's chest c (0-4), or with others the chests chosen
// for the other winners.
void OpenChest(state::Client& c, int chest);
void OpenOthers(state::Client& c);

}  // namespace props
