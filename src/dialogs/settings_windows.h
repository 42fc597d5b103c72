// The three small windows that hang off the table: the settings VosSet, the
// rules text rule and the player card Information. All three are hidden,
// not unloaded, when closed, so their state lives with the table window.
#pragma once

#include "state/client.h"

namespace dialogs {

// Installs the windows' handlers and design pictures.
void WireSettingsWindows(state::Client& c);

// The settings window.
void VosSet_Load(state::Client& c);
// Switch button Command2(i): flips its pending flag and applies the switch
// at once (0 music, 1 effects, 2 prompt and voice, 3 table background at
// full scale only).
void Command2_Click(state::Client& c, int i);
// Command1(0) confirm, Command1(1) cancel: hides the window; cancel undoes
// every pending switch.
void Command1_Click(state::Client& c, int i);

// The rules window: the text of rule.ini (GBK) from the program folder, or
// the design text without one.
void rule_Load(state::Client& c);

// The player card for display position p, shown while hidden and while the
// position holds a nickname.
void ShowInformation(state::Client& c, int p);

}  // namespace dialogs
