// Pictures of the table widgets, chosen through the id tables of the image
// resources (normal/hover pairs of the buttons, avatars, ready marks).
#pragma once

#include "state/client.h"

namespace table {

// Loads resource `id` into the image; on failure the picture stays.
bool LoadPic(state::Client& c, platform::ui::Image* img, int id);

// Ids from the tables, at the client's layout scale.
int AnNiuId(const state::Client& c, int entry);  // entries 0-19
int OperationId(int entry);                        // entries 0-14
int DialogButtonId(int entry);                     // dialog buttons 0-7
int AvatarId(int n);                               // avatars 0-19
int MarkerId(int entry);                           // ready marks 0-3

// AnNiu table entries of general button i (0-8). The start button AnNiu(2)
// has two looks: entries 4/5 while g_bFirstStart is set and no game has been
// settled, entries 6/7 after.
int AnNiuNormal(const state::Client& c, int i);
int AnNiuHover(const state::Client& c, int i);
// Gives the start button the picture of its current look: the hover picture
// while its hover flag is set, so that a look change under the pointer does
// not leave a hovered button with a normal picture.
void ShowStartButtonLook(state::Client& c);

}  // namespace table
