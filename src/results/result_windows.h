// Behaviour of the settlement window Score and the record window Hero, and
// the two table buttons that open them: AnNiu(5) (settlement) and AnNiu(6)
// (records).
#pragma once

#include "state/client.h"

namespace results {

// Gives both windows their design pictures and handlers, and the table
// buttons AnNiu(5) and AnNiu(6) theirs; run once the layout pass has created
// the buttons.
void WireResults(state::Client& c);

// AnNiu(5): hide Score when it is open; otherwise show the last settled game
// again (LoadGameRecord(g_nGameCount)) centred on the table window.
void AnNiu5_Click(state::Client& c);
// AnNiu(6): Hero centred on the table window and shown or hidden.
void AnNiu6_Click(state::Client& c);

// Centres a window over the table canvas Pic1 (the load position of Score
// and Hero).
void CentreOverCanvas(state::Client& c, platform::ui::Form& form);

// Load handlers: Score is centred over the canvas; Hero also returns to the
// normal window state and shows the last game of each column at the top.
void Score_Load(state::Client& c);
void Hero_Load(state::Client& c);

// F1 in Score: this window and the table window minimised, Talk, huifu and
// Information unloaded, the lobby minimised; each step goes on after a failed
// one.
void Score_KeyDown(state::Client& c, int keyCode);

// A click on entry of Num (list -1) or of Grade(list): the same entry is
// selected in the other lists, all scrolled alike.
void Hero_ListClick(state::Client& c, int list);
// A double click on an entry of Num or Grade(p): that game's settlement in
// Score, centred over the canvas and shown.
void Hero_ListDblClick(state::Client& c, int list);

}  // namespace results
