#include "platform/sdl/ui_scale.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "platform/ini.h"
#include "platform/ui/desktop.h"

namespace platform::sdl {

std::optional<double> ParseUiScale(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !std::isfinite(v) || v < 1.0 || v > 4.0) return std::nullopt;
  return v;
}

double UiScaleForWorkArea(ui::Size workArea, ui::Size window) {
  double best = 1.0;
  for (double s : kUiScaleSteps)
    if (window.w * s <= workArea.w && window.h * s <= workArea.h) best = s;
  return best;
}

ui::Size ScaledScreen(ui::Size screen, double scale) {
  if (scale <= 1.0) return screen;
  return {static_cast<int>(screen.w / scale), static_cast<int>(screen.h / scale)};
}

double ChooseUiScale(const std::string& settingsFile) {
  if (const char* env = std::getenv("TARNEL_UI_SCALE"))
    if (auto s = ParseUiScale(env)) return *s;
  if (!settingsFile.empty()) {
    classIniFile settings;
    settings.INIFileName = settingsFile;
    if (auto s = ParseUiScale(settings.GetIniKey("Display", "Scale"))) return *s;
  }
  if (const char* env = std::getenv("TARNEL_SCREEN"))
    if (auto screen = ui::ParseScreenSize(env)) return UiScaleForWorkArea(*screen);
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) return UiScaleForWorkArea({r.w, r.h});
  }
  return 1.0;
}

}  // namespace platform::sdl
