// The automation endpoint: off unless TARNEL_AUTOMATION names a socket path.
// Then a Unix stream socket (mode 0600) is served through the Loop; each
// request is one JSON object on one line and gets one JSON line back, always
// with "ok":true, or "ok":false and "error":
//   {"cmd":"dump"}        forms with their widgets, message boxes shown
//   {"cmd":"state"}       what the client's state hook returns
//   {"cmd":"mouse","widget":"cardImage0(3)","button":"left","action":"down"}
//                         (optional "x","y" relative to the widget; without
//                         "widget", "x","y" in the form's client area go
//                         through hit-testing like a real mouse)
//   {"cmd":"click","widget":"Score.Image1(0)"}, {"cmd":"dblclick",...}
//   {"cmd":"key","widget":"Pic1","key":"F1"}    (optional "shift" mask)
//   {"cmd":"text","widget":"Chat","text":"你好"}
//   {"cmd":"screenshot","path":"x.png","form":"MainForm"}
//   {"cmd":"window","form":"MainForm","action":"restore"}
//                         what the window manager does: "restore",
//                         "minimize", "activate" or "close" (the close box)
// Input commands call the same handlers as real input, and like real input
// they reach only visible, enabled widgets of shown, restored windows. Widgets of forms
// other than MainForm are named "Form.Widget(i)"; an optional "form" field
// names the form of mouse and key commands without a widget.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/ui/desktop.h"
#include "platform/ui/png.h"

namespace platform {

// The loop and the desktop must outlive the endpoint.
class Automation {
 public:
  Automation(Loop& loop, ui::Desktop& desktop);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // The endpoint named by TARNEL_AUTOMATION, listening; nullptr when the
  // variable is unset or empty, or (with a reason in *error) when the socket
  // cannot be opened.
  static std::unique_ptr<Automation> FromEnvironment(Loop& loop, ui::Desktop& desktop,
                                                     std::string* error = nullptr);
  // Listens on `path`. An existing socket file there is replaced; any other
  // file is left alone and refused.
  bool Listen(const std::string& path, std::string* error = nullptr);
  const std::string& Path() const { return path_; }

  // Answers one request line (without the newline).
  std::string Handle(const std::string& line);
  nlohmann::json Dump() const;

  // Filled by the client: the shared table variables and position records.
  std::function<nlohmann::json()> state;
  // Filled by the backend: the form drawn into pixels.
  std::function<std::optional<ui::RgbaImage>(const ui::Form&)> screenshot;

 private:
  struct Client;
  void Accept();
  void OnClientReady(const std::shared_ptr<Client>& c, WatchEvents ready);
  void ProcessLines(const std::shared_ptr<Client>& c);
  void Flush(const std::shared_ptr<Client>& c);
  void Close(const std::shared_ptr<Client>& c);
  nlohmann::json Run(const nlohmann::json& req);

  Loop& loop_;
  ui::Desktop& desktop_;
  std::string path_;
  int listenFd_ = -1;
  int listenWatch_ = -1;
  std::vector<std::shared_ptr<Client>> clients_;
};

// Key names of the key command ("F1", "Enter", "Escape", "A", "5", ...) to
// virtual-key codes; 0 when unknown.
int KeyCodeFromName(const std::string& name);

}  // namespace platform
