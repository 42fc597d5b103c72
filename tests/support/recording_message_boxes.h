// Message boxes that only remember what was shown.
#pragma once

#include <string>
#include <vector>

#include "platform/message_boxes.h"

namespace platform {

class RecordingMessageBoxes final : public MessageBoxes {
 public:
  struct Box {
    std::string title;
    std::string text;
    bool operator==(const Box&) const = default;
  };
  void Show(const std::string& title, const std::string& text) override { shown.push_back({title, text}); }
  std::vector<Box> shown;
};

}  // namespace platform
