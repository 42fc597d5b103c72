// The table window MainForm as designed: the canvas Pic1 with every widget
// family of the table (element 0 of each control array exists from the
// design; LayoutTable loads the others), the window frame widgets, the two
// web views and the window's timers.
#pragma once

#include <array>
#include <memory>

#include "platform/loop.h"
#include "platform/ui/ani_gif.h"
#include "platform/ui/form.h"

namespace table {

namespace ui = platform::ui;

struct MainForm {
  explicit MainForm(platform::Loop& loop);
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  ui::Form form{"MainForm"};

  // The background holder Pic2 and the table canvas Pic1 laid over it.
  ui::Canvas* Pic2 = nullptr;
  ui::Canvas* Pic1 = nullptr;
  ui::Image* imgDilan = nullptr;    // bottom bar
  ui::Image* imgDinglan = nullptr;  // top bar

  // Player panels.
  std::array<ui::Image*, 4> Tou{};
  std::array<ui::Label*, 4> Nid{};
  std::array<ui::Label*, 4> Cash{};
  std::array<ui::Label*, 4> Level{};
  std::array<ui::Image*, 4> imgQmkuang{};
  std::array<ui::Image*, 4> OK{};
  std::array<ui::Image*, 8> ImagA{};
  std::array<ui::Image*, 4> Speak{};
  std::array<ui::Image*, 3> shanImage{};
  // cardImage0 ... cardImage3, fourteen pictures each.
  std::array<std::array<ui::Image*, 14>, 4> cardImage{};

  // Buttons.
  std::array<ui::Image*, 9> AnNiu{};
  std::array<ui::Image*, 6> Operation{};
  std::array<ui::Image*, 2> jiaoPai{};

  // Clock, messages, chat.
  ui::Image* Time_Img = nullptr;
  ui::Label* Number = nullptr;
  std::array<ui::ListBox*, 2> Sysmsg{};
  ui::TextBox* Chat = nullptr;
  ui::Image* Lbchat = nullptr;

  // Room strip, bank, corner animation and web views.
  ui::Label* Location = nullptr;
  ui::Image* imgLocation = nullptr;
  ui::Image* imgword1 = nullptr;
  ui::Image* imgword2 = nullptr;
  ui::Image* Bank = nullptr;
  ui::Image* Bird = nullptr;
  ui::WebView* WebBrowser1 = nullptr;
  ui::WebView* WebBrowser2 = nullptr;

  // Wealth doubling, text lines, multiple, card sheet.
  ui::Image* Imgwealth = nullptr;
  ui::Label* lbwealth = nullptr;
  std::array<ui::Label*, 3> lbfont{};
  ui::Image* imgAllCards = nullptr;
  ui::Label* lblBeishu = nullptr;
  ui::Image* imgBeishu = nullptr;

  // Prop caption and chest images (element 0 designed; 1-14 loaded when
  // the plug-in starts).
  ui::Label* LbProp = nullptr;
  std::array<ui::Image*, 15> ImgProp{};

  // Seat-change animation.
  ui::Image* ImgShuffle = nullptr;
  ui::Label* LblShuffle = nullptr;

  // The animated GIF view over the play area (empty in the design).
  ui::AniGif* bombPlayer = nullptr;

  // Window frame (children of the window itself, not of Pic1).
  std::array<ui::Image*, 4> ImgClose{};
  std::array<ui::Image*, 4> ImgMin{};
  ui::Image* ImgIcon = nullptr;
  ui::Label* LbMove = nullptr;
  ui::Label* lcaption = nullptr;

  // Timers of the window (all designed disabled).
  platform::Timer TimerBong;
  platform::Timer TimerKeepAlive;
  platform::Timer TimerChat;
  platform::Timer TimerMusic;
  platform::Timer TimerProp;
  platform::Timer Timerformer;
  platform::Timer TimerShuffle;
};

}  // namespace table
