/*
 * Starts SDL video first, and only when TARNEL_AUTOMATION is non-empty creates the automation
 * endpoint, whose screenshots the backend draws.
 */
#include "platform/sdl/display.h"

#include <cstdlib>

namespace platform::sdl {

namespace {

bool AutomationRequested() {
  const char* path = std::getenv("TARNEL_AUTOMATION");
  return path && *path;
}

}  // namespace

// Declaration order builds backend_ before shower_ takes its address, and shower_ before
// recording_ wraps it.
Display::Display(Loop& loop, ui::Desktop& desktop)
    : loop_(loop),
      desktop_(desktop),
      backend_(loop, desktop),
      shower_(&backend_, AutomationRequested()),
      recording_(desktop, shower_) {}

Display::~Display() = default;

bool Display::Start(std::string* error) {
  if (!backend_.Start(error)) return false;
  if (!AutomationRequested()) return true;
  automation_ = Automation::FromEnvironment(loop_, desktop_, error);
  if (!automation_) return false;
  automation_->screenshot = [this](const ui::Form& form) { return backend_.Screenshot(form); };
  return true;
}

}  // namespace platform::sdl
