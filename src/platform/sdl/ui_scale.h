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
// The full-size table window with its own frame, and the reduced table
// (design pixels).
inline constexpr ui::Size kFullTableWindow{1040, 796};
inline constexpr ui::Size kReducedTable{800, 600};

// A factor written by a user: a number from 1 to 4 ("1.5", "2"); nothing for
// anything else, so a typing error falls back to the screen's choice.
std::optional<double> ParseUiScale(const std::string& text);

// The largest step at which `window` times the step fits `workArea`.
double UiScaleForWorkArea(ui::Size workArea, ui::Size window = kFullTableWindow);

// A factor asked for by the user, made to fit `screen`: kept when the full
// table fits at it; else the reduced table is shown, at most as large as
// the screen holds (never below 1).
double FitUiScale(double scale, ui::Size screen);

// The screen as the layout sees it: divided by the factor when the full
// table fits there; else exactly the reduced table's screen, which the
// layout fills without gaps (a screen/s of, say, 1280 x 720 would get the
// full-width window with the reduced table in it).
ui::Size ScaledScreen(ui::Size screen, double scale);

// TARNEL_UI_SCALE, else [Display] Scale of `settingsFile` (either fitted to
// `screen`), else the step for the work area: TARNEL_SCREEN when set, else
// the display's usable bounds (SDL video must be initialised), else 1.
double ChooseUiScale(const std::string& settingsFile, ui::Size screen);
// The same with the setting's value given (read by the caller, "" for none).
double ChooseUiScaleFromSetting(const std::string& scaleSetting, ui::Size screen);

}  // namespace platform::sdl
