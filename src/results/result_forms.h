// The settlement window Score and the record window Hero with the widgets the
// table fills when players arrive and leave; the settlement and records
// issue gives them their full design.
#pragma once

#include <array>

#include "platform/ui/form.h"

namespace results {

namespace ui = platform::ui;

struct ScoreForm {
  ScoreForm();
  ui::Form form{"Score"};
  std::array<ui::Image*, 4> Tou{};
  std::array<ui::Label*, 4> ID{};
  // The eight result text lists: State(p) and State(p + 4).
  std::array<ui::ListBox*, 8> State{};
};

struct HeroForm {
  HeroForm();
  ui::Form form{"Hero"};
  std::array<ui::Image*, 4> Tou{};
  std::array<ui::Label*, 4> ID{};
  std::array<ui::Label*, 4> Grade{};
  std::array<ui::Label*, 4> sunScore{};
  ui::ListBox* Num = nullptr;
};

// What the settlement window keeps of each position: the nickname and the
// avatar index recorded when the player's information arrives.
struct ScoreHeadRecord {
  std::string name;
  int PicIndex = 0;
};

}  // namespace results
