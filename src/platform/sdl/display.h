// Everything main() needs for a screen, in one object: the SDL backend, the
// message boxes (recorded on the desktop, shown by SDL or written to
// stderr), and the automation endpoint when TARNEL_AUTOMATION asks for it,
// with screenshots drawn by the backend.
#pragma once

#include <memory>
#include <string>

#include "platform/automation.h"
#include "platform/sdl/backend.h"

namespace platform::sdl {

class Display {
 public:
  Display(Loop& loop, ui::Desktop& desktop);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Starts SDL video and, when TARNEL_AUTOMATION is set, the endpoint.
  // False with a reason when either cannot start.
  bool Start(std::string* error = nullptr);

  Backend& GetBackend() { return backend_; }
  // The message boxes to hand to the client.
  MessageBoxes& GetMessageBoxes() { return recording_; }
  // The endpoint, or nullptr when automation is off; the client fills its
  // state hook.
  Automation* GetAutomation() { return automation_.get(); }

 private:
  Loop& loop_;
  ui::Desktop& desktop_;
  Backend backend_;
  SdlMessageBoxes shower_;
  ui::RecordingMessageBoxes recording_;
  std::unique_ptr<Automation> automation_;
};

}  // namespace platform::sdl
