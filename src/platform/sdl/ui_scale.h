// The factor the table's windows are drawn by on a large screen: set by
// TARNEL_UI_SCALE, else by `[Display] Scale` in the settings file, else the
// largest step at which the full-size table window still fits the screen's
// work area. The layout then sees the screen divided by the factor.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/types.h"

namespace platform::sdl {

// The steps chosen from the screen.
inline constexpr double kUiScaleSteps[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0};
// The full-size table window with its own frame (design pixels).
inline constexpr ui::Size kFullTableWindow{1040, 796};

// A factor written by a user: a number from 1 to 4 ("1.5", "2"); nothing for
// anything else, so a typing error falls back to the screen's choice.
std::optional<double> ParseUiScale(const std::string& text);

// The largest step at which `window` times the step fits `workArea`.
double UiScaleForWorkArea(ui::Size workArea, ui::Size window = kFullTableWindow);

// The screen divided by the factor, as the layout sees it.
ui::Size ScaledScreen(ui::Size screen, double scale);

// TARNEL_UI_SCALE, else [Display] Scale of `settingsFile`, else the step for
// the work area: TARNEL_SCREEN when set, else the display's usable bounds
// (SDL video must be initialised), else 1.
double ChooseUiScale(const std::string& settingsFile);

}  // namespace platform::sdl
