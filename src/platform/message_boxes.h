// Modal message boxes ("警告" and the like). The SDL backend supplies the
// windowed one; without a display the text goes to stderr.
#pragma once

#include <string>

namespace platform {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box and returns when the user has closed it.
  virtual void Show(const std::string& title, const std::string& text) = 0;
};

// Writes "title: text" as one line on stderr.
class StderrMessageBoxes final : public MessageBoxes {
 public:
  void Show(const std::string& title, const std::string& text) override;
};

}  // namespace platform
