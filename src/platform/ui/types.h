// Small value types shared by the widget model, its backends and the
// automation endpoint. Values follow the conventions the table's code was
// written against: colours as 0x00BBGGRR numbers (red is 255, green 65280),
// mouse buttons and shift states as bit masks, key codes as virtual-key
// numbers (F1 = 112), window sizes in twips where the table gives twips.
#pragma once

#include <cstdint>

namespace platform::ui {

// 0x00BBGGRR, the way the table stores and compares colours.
using Color = uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Color c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Color c) {
  return static_cast<int>((c >> 16) & 0xFF);
}
constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kButtonFace = 0xC8D0D4;  // the system's 3D face grey

// Windows are laid out in twips: 15 per pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) {
  return twips / kTwipsPerPixel;
}
constexpr int PixelsToTwips(int px) {
  return px * kTwipsPerPixel;
}

// Font sizes are in points; the screen has 96 dots per inch.
constexpr int PointsToPixels(double points) {
  return static_cast<int>(points * 96.0 / 72.0 + 0.5);
}

// Mouse buttons as passed to the mouse handlers (a bit mask).
namespace button {
constexpr int kNone = 0;
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kMiddle = 4;
}  // namespace button

// Shift state passed to the mouse and key handlers (a bit mask).
namespace shift {
constexpr int kNone = 0;
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
}  // namespace shift

// Virtual-key codes received by the key handlers.
namespace key {
constexpr int kBack = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kMenu = 18;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kDelete = 46;
constexpr int k0 = 48;    // '0'..'9' are 48..57
constexpr int kA = 65;    // 'A'..'Z' are 65..90
constexpr int kF1 = 112;  // F1..F12 are 112..123
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kF4 = 115;
constexpr int kF5 = 116;
constexpr int kF6 = 117;
constexpr int kF12 = 123;
}  // namespace key

enum class Alignment { Left = 0, Right = 1, Center = 2 };

// The mouse pointer shown over a widget or window.
enum class MousePointer { Default = 0, Arrow = 1, Hand = 99, SizeAll = 15, IBeam = 3, Wait = 11 };

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

}  // namespace platform::ui
