// The automation endpoint: requests answered line by line, input reaching the
// same handlers as real input, and a round trip over the Unix socket with a
// screenshot of a headless form.
#include "platform/automation.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sdl/backend.h"
#include "platform/sdl/display.h"

namespace platform {
namespace {

using nlohmann::json;

// A small table window: a canvas with a button array, a label, a list, a chat
// box and a password box; and a second form with a close button.
struct Fixture {
  std::unique_ptr<Loop> loop = Loop::Virtual();
  ui::Desktop desktop;
  ui::Form main{"MainForm"};
  ui::Form score{"Score"};
  ui::Canvas* pic1 = nullptr;
  ui::Image* an0 = nullptr;
  ui::Image* an2 = nullptr;
  ui::Label* location = nullptr;
  ui::ListBox* sysmsg = nullptr;
  ui::TextBox* chat = nullptr;
  ui::TextBox* password = nullptr;
  ui::Image* close = nullptr;
  std::vector<std::string> log;

  Fixture() {
    desktop.Register(main);
    desktop.Register(score);
    main.Move(0, 0, 320, 240);
    // Key preview makes the form's on_key_down run before the focused widget's, which is why the
    // key cases expect "Form_KeyDown" ahead of "Pic1_KeyDown".
    main.SetKeyPreview(true);
    pic1 = main.Create<ui::Canvas>("Pic1");
    pic1->Move(8, 20, 300, 200);
    an0 = main.Create<ui::Image>("AnNiu", 0, pic1);
    an0->SetPicture(ui::Picture::FromRgba(2, 2, std::vector<uint8_t>(16, 200), 7));
    an0->Move(10, 10, 55, 31);
    // LoadElement makes AnNiu(2) from AnNiu(0): the dump test expects it to share the container
    // Pic1, picture 7 and width 55, while Move(150, 10) changes only its position; being made
    // later also gives it the higher z.
    an2 = main.LoadElement<ui::Image>("AnNiu", 2);
    an2->Move(150, 10);
    an2->SetVisible(true);
    // Index -1 means a widget outside any array, so the dump names it plain "Location" rather than
    // "Location(n)"; Sysmsg with index 0 appears as "Sysmsg(0)".
    location = main.Create<ui::Label>("Location", -1, pic1);
    location->Move(10, 100, 100, 20);
    location->SetCaption("房间一");
    location->SetForeColor(ui::Rgb(255, 0, 0));
    location->SetFontSize(12);
    sysmsg = main.Create<ui::ListBox>("Sysmsg", 0, pic1);
    sysmsg->Move(10, 130, 200, 30);
    sysmsg->AddItem("连接服务器成功！");
    chat = main.Create<ui::TextBox>("Chat", -1, pic1);
    chat->Move(10, 170, 200, 20);
    password = main.Create<ui::TextBox>("Pwd");
    // The dump shows the password as one '*' per character, so "secret" comes back as six
    // asterisks.
    password->SetPasswordChar('*');
    password->SetText("secret");
    close = score.Create<ui::Image>("Image1", 0);
    close->Move(5, 5, 20, 20);
    // Each handler appends a fixed string, so the input test can compare the exact sequence of
    // handlers a request triggered; AnNiu(0) has no handlers, so clicking it succeeds but logs
    // nothing.
    an2->on_click = [this] { log.push_back("AnNiu_Click 2"); };
    an2->on_mouse_down = [this](int b, int, int x, int y) {
      log.push_back("AnNiu_MouseDown " + std::to_string(b) + " " + std::to_string(x) + "," +
                    std::to_string(y));
    };
    // Image1 lives on Score, which the fixture never shows, so requests aimed at it fail until
    // Score.Show().
    close->on_click = [this] { log.push_back("Image1_Click 0"); };
    main.on_key_down = [this](int& k, int) { log.push_back("Form_KeyDown " + std::to_string(k)); };
    pic1->on_key_down = [this](int& k, int) { log.push_back("Pic1_KeyDown " + std::to_string(k)); };
    main.Show();
  }
};

// Handle answers one request line with one line of text; parsing it here means every answer, even
// to "not json" or a JSON array, must itself be valid JSON.
json Ask(Automation& a, const std::string& line) {
  return json::parse(a.Handle(line));
}

TEST(Automation, DumpListsFormsWidgetsAndMessageBoxes) {
  Fixture fx;
  Automation a(*fx.loop, fx.desktop);
  fx.desktop.RecordMessageBox("警告", "请从大厅进入");
  json d = Ask(a, R"j({"cmd":"dump"})j");
  ASSERT_EQ(d["ok"], true);
  ASSERT_EQ(d["forms"].size(), 2u);
  const json& m = d["forms"][0];
  EXPECT_EQ(m["name"], "MainForm");
  EXPECT_EQ(m["visible"], true);
  EXPECT_EQ(m["minimized"], false);
  // Forms appear in registration order, so index 1 is Score, still hidden.
  EXPECT_EQ(d["forms"][1]["visible"], false);
  std::map<std::string, json> byName;
  for (const auto& w : m["widgets"]) byName[w["name"]] = w;
  ASSERT_TRUE(byName.count("AnNiu(2)"));
  const json& an2 = byName["AnNiu(2)"];
  EXPECT_EQ(an2["kind"], "Image");
  EXPECT_EQ(an2["container"], "Pic1");
  EXPECT_EQ(an2["picture"], 7);
  EXPECT_EQ(an2["left"], 150);
  EXPECT_EQ(an2["width"], 55);
  EXPECT_TRUE(an2["caption"].is_null());
  EXPECT_EQ(byName["Location"]["caption"], "房间一");
  // Rgb(255, 0, 0) dumps as 255, so red is packed into the lowest byte.
  EXPECT_EQ(byName["Location"]["color"], 255);
  EXPECT_EQ(byName["Location"]["fontSize"], 12.0);
  EXPECT_EQ(byName["Sysmsg(0)"]["items"], json::array({"连接服务器成功！"}));
  EXPECT_EQ(byName["Pwd"]["text"], "******") << "passwords never leave the process";
  EXPECT_TRUE(byName["Pic1"]["picture"].is_null());
  EXPECT_GT(an2["z"].get<int>(), byName["AnNiu(0)"]["z"].get<int>());
  EXPECT_EQ(d["messageBoxes"], json::array({{{"title", "警告"}, {"text", "请从大厅进入"}}}));
}

TEST(Automation, InputCommandsReachTheHandlers) {
  Fixture fx;
  Automation a(*fx.loop, fx.desktop);
  // Each case pairs a request with its expected ok flag and the exact handler log. A click lands
  // at the widget's centre: 55/2 = 27, 31/2 = 15. Hit-testing adds the offsets: x = Pic1's 8 +
  // AnNiu(2)'s 150 + 5 = 163 and y = 20 + 10 + 6 = 36. The key F1 arrives as code 112. Unknown
  // keys, actions, buttons and commands fail. A widget given as a number fails, and so does state
  // without a hook.
  struct Case {
    const char* request;
    bool ok;
    std::vector<std::string> log;
  } cases[] = {
      {R"j({"cmd":"click","widget":"AnNiu(2)"})j", true, {"AnNiu_MouseDown 1 27,15", "AnNiu_Click 2"}},
      {R"j({"cmd":"mouse","widget":"AnNiu(2)","button":"right","action":"down","x":3,"y":4})j",
       true,
       {"AnNiu_MouseDown 2 3,4"}},
      // Through hit-testing: the form's client pixel of AnNiu(2) at (5, 6).
      {R"j({"cmd":"mouse","x":163,"y":36,"action":"down"})j", true, {"AnNiu_MouseDown 1 5,6"}},
      {R"j({"cmd":"mouse","x":163,"y":36,"action":"up"})j", true, {"AnNiu_Click 2"}},
      {R"j({"cmd":"key","widget":"Pic1","key":"F1"})j", true, {"Form_KeyDown 112", "Pic1_KeyDown 112"}},
      {R"j({"cmd":"key","widget":"Pic1","key":27})j", true, {"Form_KeyDown 27", "Pic1_KeyDown 27"}},
      {R"j({"cmd":"click","widget":"Score.Image1(0)"})j", false, {}},  // Score is hidden
      {R"j({"cmd":"click","widget":"AnNiu(5)"})j", false, {}},
      {R"j({"cmd":"click","widget":"AnNiu(0)"})j", true, {}},
      {R"j({"cmd":"key","widget":"Pic1","key":"F13"})j", false, {}},
      {R"j({"cmd":"mouse","widget":"AnNiu(2)","action":"wiggle"})j", false, {}},
      {R"j({"cmd":"mouse","widget":"AnNiu(2)","button":"fourth","action":"down"})j", false, {}},
      {R"j({"cmd":"fly"})j", false, {}},
      {R"j({"cmd":"state"})j", false, {}},
      {R"j({"cmd":"screenshot","path":"/tmp/x.png"})j", false, {}},  // no backend hook
      {R"j({"cmd":"click","widget":5})j", false, {}},
      {R"j(not json)j", false, {}},
      {R"j([1,2])j", false, {}},
  };
  // The log is cleared per case so each comparison covers only what that one request caused.
  for (const auto& c : cases) {
    fx.log.clear();
    json r = Ask(a, c.request);
    EXPECT_EQ(r["ok"], c.ok) << c.request << " -> " << r.dump();
    // Every refusal carries a string "error" beside ok false.
    if (!c.ok) {
      EXPECT_TRUE(r["error"].is_string()) << c.request;
    }
    EXPECT_EQ(fx.log, c.log) << c.request;
  }
  // Once Score is shown, the same click that failed in the table reaches Image1.
  fx.score.Show();
  fx.log.clear();
  EXPECT_EQ(Ask(a, R"j({"cmd":"click","widget":"Score.Image1(0)"})j")["ok"], true);
  EXPECT_EQ(fx.log, (std::vector<std::string>{"Image1_Click 0"}));
  // Minimised windows take no input until the window manager restores them.
  std::vector<std::string> resizes;
  // Both minimize and restore fire on_resize, which records whether the form is minimized at that
  // moment.
  fx.main.on_resize = [&] { resizes.push_back(fx.main.Minimized() ? "min" : "normal"); };
  // With no form named, the action went to MainForm, as the following refused click and the "min"
  // resize show.
  EXPECT_EQ(Ask(a, R"j({"cmd":"window","action":"minimize"})j")["ok"], true);
  EXPECT_EQ(Ask(a, R"j({"cmd":"click","widget":"AnNiu(2)"})j")["ok"], false);
  EXPECT_EQ(Ask(a, R"j({"cmd":"window","form":"MainForm","action":"restore"})j")["ok"], true);
  EXPECT_EQ(resizes, (std::vector<std::string>{"min", "normal"}));
  EXPECT_EQ(Ask(a, R"j({"cmd":"window","action":"spin"})j")["ok"], false);
  EXPECT_EQ(Ask(a, R"j({"cmd":"window","form":"Score","action":"close"})j")["ok"], true);
  // A second close fails because Score is already hidden.
  EXPECT_FALSE(fx.score.Visible()) << "without a close handler the close box hides the form";
  EXPECT_EQ(Ask(a, R"j({"cmd":"window","form":"Score","action":"close"})j")["ok"], false);
  // A disabled widget refuses the click even though it is visible.
  fx.an2->SetEnabled(false);
  EXPECT_EQ(Ask(a, R"j({"cmd":"click","widget":"AnNiu(2)"})j")["ok"], false) << "disabled";
}

TEST(Automation, TextGoesIntoTheNamedBoxAndStateComesFromTheHook) {
  Fixture fx;
  Automation a(*fx.loop, fx.desktop);
  // The text command sets the box's text and also moves focus to it.
  EXPECT_EQ(Ask(a, R"j({"cmd":"text","widget":"Chat","text":"你好"})j")["ok"], true);
  EXPECT_EQ(fx.chat->Text(), "你好");
  EXPECT_EQ(fx.main.Focused(), fx.chat);
  // Backspace removes one whole character of the UTF-8 text, taking "你好" to "你", not one byte.
  EXPECT_EQ(Ask(a, R"j({"cmd":"key","widget":"Chat","key":"Backspace"})j")["ok"], true);
  EXPECT_EQ(fx.chat->Text(), "你");
  EXPECT_EQ(Ask(a, R"j({"cmd":"text","widget":"AnNiu(2)","text":"x"})j")["ok"], false);
  // Without this hook the state command failed in the table; with it, the hook's keys appear in
  // the answer next to ok.
  a.state = [] { return json{{"g_bSeated", true}, {"custom", json::array({{{"cardNum", 10}}})}}; };
  json s = Ask(a, R"j({"cmd":"state"})j");
  EXPECT_EQ(s["ok"], true);
  EXPECT_EQ(s["g_bSeated"], true);
  EXPECT_EQ(s["custom"][0]["cardNum"], 10);
}

// Reads answer lines from a connected socket while driving the loop, for a
// bounded number of iterations.
std::vector<json> ReadAnswers(Loop& loop, int fd, size_t count) {
  // Each of at most 500 rounds runs the loop once so the endpoint can read requests and write
  // answers. It then drains whatever is readable without waiting (poll timeout 0) and splits off
  // complete lines. A partial line stays in buf for the next round. If the rounds run out, fewer
  // than count answers come back, which the callers assert against.
  std::vector<json> out;
  std::string buf;
  for (int i = 0; i < 500 && out.size() < count; ++i) {
    loop.RunOnce(5);
    char tmp[65536];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      ssize_t n = read(fd, tmp, sizeof tmp);
      // A read of 0 means the peer closed, and a negative one an error; either ends this round's
      // draining.
      if (n <= 0) break;
      buf.append(tmp, static_cast<size_t>(n));
    }
    size_t nl;
    while ((nl = buf.find('\n')) != std::string::npos) {
      out.push_back(json::parse(buf.substr(0, nl)));
      buf.erase(0, nl + 1);
    }
  }
  return out;
}

TEST(Automation, SocketRoundTripWithScreenshot) {
  Loop loop;  // the real loop: the endpoint is served by its watches
  ui::Desktop desktop;
  sdl::Backend backend(loop, desktop);
  ASSERT_TRUE(backend.Start());
  ui::Form main("MainForm");
  desktop.Register(main);
  main.Move(0, 0, 64, 48);
  main.SetBackColor(ui::Rgb(0, 0, 0));
  auto* an = main.Create<ui::Image>("AnNiu", 2);
  an->SetPicture(ui::Picture::Solid(10, 10, 0xFF00FF00));
  an->Move(20, 20);
  int clicks = 0;
  an->on_click = [&] { ++clicks; };
  main.Show();

  // The directory name carries the process id so concurrent runs do not share a socket path.
  auto dir = std::filesystem::temp_directory_path() / ("tarnel-auto-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string sock = (dir / "a.sock").string();
  std::string png = (dir / "shot.png").string();
  // FromEnvironment takes the socket path from TARNEL_AUTOMATION; unsetting it right after keeps
  // later tests from starting an endpoint.
  setenv("TARNEL_AUTOMATION", sock.c_str(), 1);
  std::string error;
  auto a = Automation::FromEnvironment(loop, desktop, &error);
  unsetenv("TARNEL_AUTOMATION");
  ASSERT_TRUE(a) << error;
  // The screenshot command only works once this hook is set; the fixture tests had none and were
  // refused.
  a->screenshot = [&](const ui::Form& f) { return backend.Screenshot(f); };
  struct stat st {};
  ASSERT_EQ(stat(sock.c_str(), &st), 0);
  // The socket file is created readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, sock.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Two requests in one write, then one split across two writes.
  std::string two = R"j({"cmd":"click","widget":"AnNiu(2)"})j"
                    "\n"
                    R"j({"cmd":"dump"})j"
                    "\n";
  // Both requests arrive in one write; the endpoint must split them at the newline and answer
  // each, in order.
  ASSERT_EQ(write(fd, two.data(), two.size()), static_cast<ssize_t>(two.size()));
  auto answers = ReadAnswers(loop, fd, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(clicks, 1);
  // AnNiu(2) is this form's only widget, so it is first in the dump.
  EXPECT_EQ(answers[1]["forms"][0]["widgets"][0]["name"], "AnNiu(2)");
  std::string shot = json{{"cmd", "screenshot"}, {"path", png}}.dump() + "\n";
  // Sending ten bytes and running the loop hands the endpoint an unfinished line, which it must
  // hold until the rest arrives.
  ASSERT_EQ(write(fd, shot.data(), 10), 10);
  loop.RunOnce(5);
  ASSERT_EQ(write(fd, shot.data() + 10, shot.size() - 10), static_cast<ssize_t>(shot.size() - 10));
  answers = ReadAnswers(loop, fd, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["ok"], true) << answers[0].dump();
  auto image = ui::ReadPng(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 64);
  // The 10×10 green picture at (20, 20) covers (25, 25); (5, 5) shows the black back colour.
  EXPECT_EQ(image->At(25, 25), 0xFF00FF00u);
  EXPECT_EQ(image->At(5, 5), 0xFF000000u);
  close(fd);
  // Destroying the endpoint removes its socket file.
  a.reset();
  EXPECT_FALSE(std::filesystem::exists(sock)) << "the socket file goes with the endpoint";
  std::filesystem::remove_all(dir);
}

TEST(Automation, DisplayStartsTheEndpointOnlyWhenAsked) {
  Loop loop;
  ui::Desktop desktop;
  // With the variable unset, the Display starts no endpoint.
  unsetenv("TARNEL_AUTOMATION");
  {
    sdl::Display display(loop, desktop);
    ASSERT_TRUE(display.Start());
    EXPECT_EQ(display.GetAutomation(), nullptr);
  }
  auto dir = std::filesystem::temp_directory_path() / ("tarnel-auto3-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string sock = (dir / "d.sock").string();
  setenv("TARNEL_AUTOMATION", sock.c_str(), 1);
  {
    sdl::Display display(loop, desktop);
    ASSERT_TRUE(display.Start());
    ASSERT_NE(display.GetAutomation(), nullptr);
    // The Display wires the screenshot hook on its own.
    EXPECT_TRUE(display.GetAutomation()->screenshot);
    // With the endpoint on, a message box must not block the loop: it is
    // recorded and written to stderr.
    testing::internal::CaptureStderr();
    // The box is written to stderr as "title: text" plus a newline, and is also recorded on the
    // desktop.
    display.GetMessageBoxes().Show("警告", "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "警告: x\n");
    EXPECT_EQ(desktop.MessageBoxesShown().size(), 1u);
  }
  unsetenv("TARNEL_AUTOMATION");
  std::filesystem::remove_all(dir);
}

TEST(Automation, RefusesToReplaceAFileThatIsNotASocket) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  auto dir = std::filesystem::temp_directory_path() / ("tarnel-auto2-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "precious.txt";
  // A regular file at the requested path must make Listen fail and be left in place.
  std::ofstream(file) << "keep me";
  Automation a(*loop, desktop);
  std::string error;
  EXPECT_FALSE(a.Listen(file.string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::exists(file));
  // Two hundred characters exceed what sockaddr_un's sun_path can hold, so Listen fails before
  // creating anything.
  EXPECT_FALSE(a.Listen(std::string(200, 'x'), &error)) << "too long for a socket address";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
