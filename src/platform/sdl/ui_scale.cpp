/*
 * Picks the factor the table is drawn at: an explicit factor from the environment or the settings
 * file, fitted to the screen, else the largest fixed step whose scaled full-size window fits the
 * work area. FitUiScale and ScaledScreen use the same fit test, so for a given screen and factor
 * both fall back to the reduced table together.
 */
#include "platform/sdl/ui_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/ui/desktop.h"

namespace platform::sdl {

// strtod skips leading blanks; trailing spaces and tabs are allowed too, but any other leftover
// ("1.5x"), NaN, infinity or a value outside 1..4 gives nothing.
std::optional<double> ParseUiScale(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !std::isfinite(v) || v < 1.0 || v > 4.0) return std::nullopt;
  return v;
}

// Steps ascend and the loop never breaks, so the last fit wins: a 2560 x 1440 area fits 1040 x 796
// at 1.5 (1560 x 1194) but not at 2.0.
double UiScaleForWorkArea(ui::Size workArea, ui::Size window) {
  double best = 1.0;
  for (double s : kUiScaleSteps)
    if (window.w * s <= workArea.w && window.h * s <= workArea.h) best = s;
  return best;
}

namespace {

bool FullTableFits(ui::Size screen, double scale) {
  return kFullTableWindow.w * scale <= screen.w && kFullTableWindow.h * scale <= screen.h;
}

}  // namespace

double FitUiScale(double scale, ui::Size screen) {
  if (scale <= 1.0) return 1.0;
  if (FullTableFits(screen, scale)) return scale;
  // For 1920 x 1080 at 2, the full table does not fit, min(2.4, 1.8) floored to hundredths gives
  // 1.8.
  const double most = std::min(static_cast<double>(screen.w) / kReducedTable.w,
                               static_cast<double>(screen.h) / kReducedTable.h);
  return std::max(1.0, std::min(scale, std::floor(most * 100) / 100));
}

ui::Size ScaledScreen(ui::Size screen, double scale) {
  if (scale <= 1.0) return screen;
  if (FullTableFits(screen, scale))
    return {static_cast<int>(screen.w / scale), static_cast<int>(screen.h / scale)};
  return kReducedTable;
}

double ChooseUiScale(const std::string& settingsFile, ui::Size screen) {
  std::string setting;
  if (!settingsFile.empty()) {
    classIniFile settings;
    settings.INIFileName = settingsFile;
    setting = settings.GetIniKey("Display", "Scale");
  }
  return ChooseUiScaleFromSetting(setting, screen);
}

double ChooseUiScaleFromSetting(const std::string& scaleSetting, ui::Size screen) {
  if (const char* env = std::getenv("TARNEL_UI_SCALE"))
    if (auto s = ParseUiScale(env)) return FitUiScale(*s, screen);
  if (auto s = ParseUiScale(scaleSetting)) return FitUiScale(*s, screen);
  if (const char* env = std::getenv("TARNEL_SCREEN"))
    if (auto screen = ui::ParseScreenSize(env)) return UiScaleForWorkArea(*screen);
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) return UiScaleForWorkArea({r.w, r.h});
  }
  return 1.0;
}

}  // namespace platform::sdl
