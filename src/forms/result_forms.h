// The settlement window Score and the record window Hero as designed: two
// borderless windows with a painted title strip, the four players' columns
// and a close button made of two stacked pictures.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/ui/form.h"

namespace results {

namespace ui = platform::ui;

// Window sizes of the two designs (pixels).
inline constexpr int kScoreWidth = 480;
inline constexpr int kScoreHeight = 360;
inline constexpr int kHeroWidth = 420;
inline constexpr int kHeroHeight = 360;

struct ScoreForm {
  ScoreForm();
  ui::Form form{"Score"};
  std::array<ui::Image*, 4> Tou{};
  std::array<ui::Label*, 4> ID{};
  // State(p): the detailed lines of position p; State(p + 4): its one-line
  // result.
  std::array<ui::ListBox*, 8> State{};
  // The close button: Image1(0) holds the hover picture and lies over
  // Image1(1), the normal picture; it shows only while the mouse is on it.
  std::array<ui::Image*, 2> Image1{};
};

struct HeroForm {
  HeroForm();
  ui::Form form{"Hero"};
  std::array<ui::Image*, 4> Tou{};
  std::array<ui::Label*, 4> ID{};
  // Entry k of Num and of every Grade(p) belong to game k + 1.
  ui::ListBox* Num = nullptr;
  std::array<ui::ListBox*, 4> Grade{};
  std::array<ui::Label*, 4> sunScore{};
  // The fixed captions "局 数", "输赢总分：" and "点击查看详细战绩".
  ui::Label* lblNum = nullptr;
  ui::Label* lblTotal = nullptr;
  ui::Label* lblHint = nullptr;
  std::array<ui::Image*, 2> Image1{};
};

// What the settlement window keeps of each position: the nickname and the
// avatar index recorded when the player's information arrives. A position
// no player has filled has no avatar index (the records file stores "").
struct ScoreHeadRecord {
  std::string name;
  std::optional<int> PicIndex;
};

}  // namespace results
