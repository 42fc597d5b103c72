// Automation requests built from fuzz input: raw lines, and well-formed
// commands with arbitrary widget names, coordinates, keys and texts (bytes
// that need not be UTF-8). Every request must get one JSON answer with "ok",
// and the model must stay consistent (carets inside their texts, selections
// inside their lists).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/automation.h"

namespace {

using namespace platform;
using nlohmann::json;

struct Table {
  std::unique_ptr<Loop> loop = Loop::Virtual();
  ui::Desktop desktop;
  ui::Form main{"MainForm"};
  ui::Form score{"Score"};
  Automation automation{*loop, desktop};
  ui::TextBox* chat;
  ui::ListBox* list;
  Table() {
    desktop.Register(main);
    desktop.Register(score);
    main.Move(0, 0, 400, 300);
    main.SetKeyPreview(true);
    auto* pic1 = main.Create<ui::Canvas>("Pic1");
    pic1->Move(0, 0, 400, 300);
    for (int i = 0; i < 3; ++i) {
      auto* b = main.Create<ui::Image>("AnNiu", i, pic1);
      b->Move(10 + 60 * i, 10, 55, 31);
      // A click hides the next button and moves the focus, as handlers do.
      b->on_click = [this, i] {
        if (auto* next = main.Find("AnNiu", (i + 1) % 3)) next->SetVisible(!next->Visible());
        chat->SetFocus();
      };
    }
    chat = main.Create<ui::TextBox>("Chat", -1, pic1);
    chat->Move(10, 250, 200, 20);
    chat->SetMaxLength(20);
    chat->on_key_press = [this](int& ch) {
      if (ch == 13) chat->SetText("");
    };
    list = main.Create<ui::ListBox>("Sysmsg", 0, pic1);
    list->Move(10, 100, 200, 60);
    for (int i = 0; i < 5; ++i) list->AddItem("line " + std::to_string(i));
    list->on_click = [this] { list->RemoveItem(list->ListIndex()); };
    score.Create<ui::Image>("Image1", 0)->Move(0, 0, 20, 20);
    main.Show();
  }
};

const char* kCommands[] = {"dump", "state", "mouse",      "click",  "dblclick",
                           "key",  "text",  "screenshot", "window", "bogus"};
const char* kWidgets[] = {"AnNiu(0)",        "AnNiu(1)", "AnNiu(2)", "Chat", "Sysmsg(0)",         "Pic1",
                          "Score.Image1(0)", "AnNiu(",   "Nope.X",   "",     "AnNiu(99999999999)"};
const char* kKeys[] = {"F1", "Enter", "Escape", "Backspace", "Left", "Delete", "Home", "End", "A", "F13", ""};
const char* kActions[] = {"down", "up", "move", "x", "restore", "minimize", "activate", "close"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A table of its own per input, so a failing input fails the same way alone.
  auto table = std::make_unique<Table>();
  Table* t = table.get();
  size_t pos = 0;
  auto byte = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
  // Up to 32 requests per input: long enough for sequences (a click that
  // hides a button, then a key on the focused box), short enough for a quick
  // replay in the test suite.
  for (int requests = 0; pos < size && requests < 32; ++requests) {
    std::string line;
    uint8_t mode = byte();
    if (mode % 4 == 0) {
      size_t n = byte();
      while (n-- && pos < size) line += static_cast<char>(byte());
      for (char& c : line)
        if (c == '\n') c = ' ';
    } else {
      json req;
      req["cmd"] = kCommands[byte() % std::size(kCommands)];
      if (byte() % 4) req["widget"] = kWidgets[byte() % std::size(kWidgets)];
      if (byte() % 2) {
        req["x"] = static_cast<int8_t>(byte()) * 4;
        req["y"] = static_cast<int8_t>(byte()) * 4;
      }
      req["action"] = kActions[byte() % std::size(kActions)];
      if (byte() % 2) {
        req["key"] = kKeys[byte() % std::size(kKeys)];
      } else {
        req["key"] = static_cast<int>(byte());
      }
      std::string text;
      size_t n = byte() % 16;
      while (n-- && pos < size) text += static_cast<char>(byte());
      // json refuses invalid UTF-8 when dumping; pass it through as a raw line.
      line = req.dump(-1, ' ', false, json::error_handler_t::replace);
      line.pop_back();
      line += ",\"text\":\"" + json(text).dump(-1, ' ', false, json::error_handler_t::ignore).substr(1);
      line.pop_back();
      line += "\"}";
    }
    json answer = json::parse(t->automation.Handle(line));
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) std::abort();
    if (t->chat->SelStart() > static_cast<int>(t->chat->Text().size())) std::abort();
    if (t->list->ListIndex() >= t->list->ListCount() || t->list->ListIndex() < -1) std::abort();
    // Keep the table reachable after a close or minimise request.
    if (!t->main.Visible()) t->main.Show();
    if (t->main.Minimized()) t->main.SetWindowState(ui::WindowState::Normal);
    if (t->list->ListCount() == 0)
      for (int i = 0; i < 5; ++i) t->list->AddItem("line " + std::to_string(i));
  }
  return 0;
}
