// Remote loading of the animated GIF view and the download under it, against
// a small HTTP server of the test's own on 127.0.0.1: a GIF, a non-GIF, a
// 404, a refused connection, bodies over the cap (announced and streamed),
// Cancel in RemoteLoadComplete, a redirect off the web, and a time-out. The
// loop is the real one: the network is real.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_get.h"
#include "platform/loop.h"
#include "platform/ui/ani_gif.h"
#include "platform/ui/form.h"
#include "support/gif_writer.h"

namespace platform::ui {
namespace {

// Serves one connection at a time; each path has a fixed answer.
class TestServer {
 public:
  // Binds to loopback with sin_port left at 0, so the system picks a free port. getsockname reads
  // it back into port_. The thread starts only after listen, so Serve never polls a socket that
  // isn't yet listening.
  TestServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestServer() {
    // Serve checks stop_ each time its 20 ms poll returns. join therefore waits at most that long,
    // plus any route handler still running.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The request heads received, in order.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  // Keys are the path exactly as sent between the first two spaces of the request line. The
  // handler gets the connected socket, and Serve closes it afterwards. Serve reads this map on its
  // own thread without mu_, so fill it before any request is made.
  std::map<std::string, std::function<void(int)>> routes;

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // A short poll instead of a blocking accept lets stop_ be seen within 20 ms.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // Two-second send and receive time-outs keep a stalled client from holding the only serving
      // thread for ever.
      timeval tv{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string head;
      char buf[1024];
      // Reads only up to the blank line that ends the head; no request body is read. If the client
      // closes early, head keeps whatever arrived.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, n);
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(head);
      }
      const auto sp = head.find(' ');
      // For "GET /anim.gif HTTP/1.1", sp is 3 and the next space is at 13, so substr(4, 9) gives
      // "/anim.gif".
      const std::string path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      auto it = routes.find(path);
      if (it != routes.end()) {
        it->second(c);
      } else {
        // Every path without a route, such as /missing.gif, gets this 404 with its 9-byte body.
        Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
      }
      ::close(c);
    }
  }

 public:
  // Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a write to a peer that
  // has left fail with an error instead of raising SIGPIPE, and that false return is how Stream
  // stops.
  static bool Send(int c, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
      ssize_t n = ::send(c, s.data() + at, s.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n;
    }
    return true;
  }
  static void Reply(int c, const std::string& type, const std::string& body) {
    Send(c, "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body);
  }
  // Writes `total` bytes of body after the head, until the client leaves.
  static void Stream(int c, const std::string& head, size_t total) {
    if (!Send(c, head)) return;
    // The chunk opens with a GIF signature, so the body can only be refused for its size. Sending
    // is counted in whole 64 KiB chunks, so up to one chunk more than total may go out.
    std::string chunk(64 * 1024, 'x');
    std::copy_n("GIF89a", 6, chunk.begin());
    for (size_t sent = 0; sent < total; sent += chunk.size())
      if (!Send(c, chunk)) return;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

std::string AnimationBytes() {
  using namespace gif_test;
  GifSpec s;
  s.width = 6;  // the header's screen: 6 x 5; the frames cover 4 x 4
  s.height = 5;
  s.globalPalette = std::vector<gif_test::Color>{{255, 0, 0}, {0, 0, 255}};
  for (uint8_t i : {0, 1}) {
    FrameSpec f;
    f.width = f.height = 4;
    f.indices.assign(16, i);
    f.control = true;
    f.delayCs = 5;
    s.frames.push_back(f);
  }
  auto bytes = WriteGif(s);
  return std::string(bytes.begin(), bytes.end());
}

// 16 << 20 is 16777216, so this is 16777217: one byte past 16 MiB.
constexpr size_t kOverCap = (size_t{16} << 20) + 1;

// One view driven by a real loop. Its two callbacks record each outcome as a string, and cancel is
// handed back through the completion callback's bool reference.
struct Remote {
  Loop loop;
  Form form{"MainForm"};
  AniGif* v = form.Create<AniGif>("bombPlayer");
  std::vector<std::string> events;
  bool cancel = false;
  Remote() {
    v->SetLoop(&loop);
    v->on_remote_load_complete = [this](int w, int h, bool& c) {
      events.push_back("complete " + std::to_string(w) + "x" + std::to_string(h));
      c = cancel;
    };
    v->on_remote_load_failure = [this] { events.push_back("failure"); };
  }
  // The view leaves the loop in the destructor body, before the members form and loop are
  // destroyed.
  ~Remote() { v->SetLoop(nullptr); }
  // Runs the loop until an event arrives (at most five seconds).
  void Wait() {
    // Wait returns on the first event. It does not wait to see whether a second one follows.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.empty() && std::chrono::steady_clock::now() < end) loop.RunOnce(20);
  }
};

TEST(AniGifRemote, DownloadsLoadGifsAndReportEveryOtherOutcomeAsAFailure) {
  TestServer server;
  const std::string gif = AnimationBytes();
  server.routes["/anim.gif"] = [&](int c) { TestServer::Reply(c, "image/gif", gif); };
  server.routes["/page"] = [](int c) { TestServer::Reply(c, "text/html", "<html>not a picture at all</html>"); };
  server.routes["/tiny.gif"] = [](int c) { TestServer::Reply(c, "image/gif", std::string("GIF89a\x01\0\x01\0\0\0\0", 13)); };
  server.routes["/big.gif"] = [](int c) {
    // /big.gif announces the oversized length in Content-Length up front. /stream.gif sends no
    // length and goes over only as the body streams in.
    TestServer::Stream(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kOverCap) + "\r\n\r\n", kOverCap);
  };
  server.routes["/stream.gif"] = [](int c) {
    TestServer::Stream(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", kOverCap + 65536);
  };
  server.routes["/elsewhere"] = [](int c) {
    TestServer::Send(c, "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
  };
  // A port nobody listens on.
  int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/anim.gif";
  ::close(closed);

  struct Case {
    std::string url;
    bool cancel;
    std::string event;
    int frames;
  } cases[] = {
      {server.Url("/anim.gif"), false, "complete 90x75", 2},  // the header's 6 x 5 pixels in twips
      {server.Url("/anim.gif"), true, "complete 90x75", 0},
      {server.Url("/page"), false, "failure", 0},
      {server.Url("/tiny.gif"), false, "failure", 0},  // no more than 14 bytes
      {server.Url("/missing.gif"), false, "failure", 0},
      {refused, false, "failure", 0},
      {server.Url("/big.gif"), false, "failure", 0},
      {server.Url("/stream.gif"), false, "failure", 0},
      {server.Url("/elsewhere"), false, "failure", 0},
      {"ftp://127.0.0.1/anim.gif", false, "failure", 0},
      {"file:///etc/passwd", false, "failure", 0},
  };
  for (const auto& c : cases) {
    Remote r;
    r.cancel = c.cancel;
    r.v->LoadAnimatedGIF_Remote(c.url);
    // Outcomes arrive only through the loop, never synchronously from LoadAnimatedGIF_Remote.
    EXPECT_TRUE(r.events.empty()) << c.url << ": nothing is reported from inside the call";
    r.Wait();
    EXPECT_EQ(r.events, (std::vector<std::string>{c.event})) << c.url;
    EXPECT_EQ(r.v->FrameCount(), c.frames) << c.url;
    EXPECT_FALSE(r.v->RemoteLoadBusy()) << c.url;
    // ActualWidth is 4, not 6, because the canvas follows the frames rather than the header
    // screen.
    if (c.frames) {
      EXPECT_EQ(r.v->ActualWidth(), 4);
      EXPECT_EQ(r.v->Action(), 1);
    }
  }
  // Every download asks caches for a fresh copy.
  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& head : requests) EXPECT_NE(head.find("Cache-Control: no-cache"), std::string::npos) << head;
}

TEST(AniGifRemote, AnEmptyAddressDoesNothingAndANewOneReplacesTheDownloadUnderWay) {
  Remote r;
  // An empty address starts nothing. The loop runs below show that no event was queued for later
  // either.
  r.v->LoadAnimatedGIF_Remote("");
  EXPECT_FALSE(r.v->RemoteLoadBusy());
  for (int i = 0; i < 5; ++i) r.loop.RunOnce(0);
  EXPECT_TRUE(r.events.empty());

  TestServer server;
  const std::string gif = AnimationBytes();
  server.routes["/anim.gif"] = [&](int c) { TestServer::Reply(c, "image/gif", gif); };
  server.routes["/page"] = [](int c) { TestServer::Reply(c, "text/html", "<html></html>"); };
  r.v->LoadAnimatedGIF_Remote(server.Url("/page"));
  EXPECT_TRUE(r.v->RemoteLoadBusy());
  // Replaces the /page download while it is still busy. The failure /page would have caused must
  // never be reported.
  r.v->LoadAnimatedGIF_Remote(server.Url("/anim.gif"));
  r.Wait();
  // Extra turns after the first event give a late report from the replaced download time to
  // appear. The check below then confirms there is none.
  for (int i = 0; i < 10; ++i) r.loop.RunOnce(10);
  EXPECT_EQ(r.events, (std::vector<std::string>{"complete 90x75"}));
  EXPECT_EQ(r.v->FrameCount(), 2);
}

TEST(HttpGet, ASilentServerTimesOutAndTheTableKeepsRunning) {
  TestServer server;
  std::atomic<bool> release{false};
  // Announces 100 bytes, sends 6, then holds the connection until release is set. Only the
  // client's 300 ms time-out can end this download.
  server.routes["/silent"] = [&](int c) {
    TestServer::Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nGIF89a");
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  Loop loop;
  int ticks = 0;
  // Fires every 20 ms. Five or more ticks show the loop kept running its timers while the download
  // waited.
  Timer tick(loop, [&] { ++ticks; }, 20);
  tick.SetEnabled(true);
  HttpLimits limits;
  limits.timeoutMs = 300;
  HttpGet get(loop, limits);
  std::optional<HttpResult> result;
  ASSERT_TRUE(get.Start(server.Url("/silent"), [&](HttpResult r) { result = std::move(r); }));
  const auto start = std::chrono::steady_clock::now();
  while (!result && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) loop.RunOnce(50);
  // Set before the asserts, so the route returns even if one of them ends the test early.
  // Otherwise the server's destructor would wait on join for ever.
  release = true;
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok);
  EXPECT_TRUE(result->body.empty());
  EXPECT_GE(ticks, 5);  // the loop's timers ran all along
  // Start refuses a scheme that isn't a web address. IsWebAddress ignores the case of the scheme
  // and rejects an address containing a newline.
  EXPECT_FALSE(get.Start("gopher://127.0.0.1/", [](HttpResult) {}));
  EXPECT_TRUE(IsWebAddress("HTTPS://example.com/a.gif"));
  EXPECT_FALSE(IsWebAddress("http://example.com/a\n.gif"));
}

// Whether libcurl is mapped into this process.
bool CurlMapped() {
  // Each line of the process's memory map names the file mapped there, if any.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

// The library comes with the first download, not with the program (each
// test runs in a process of its own).
TEST(HttpGet, LibcurlIsLoadedByTheFirstDownloadNotBefore) {
  TestServer server;
  server.routes["/anim.gif"] = [](int c) { TestServer::Reply(c, "image/gif", AnimationBytes()); };
  Loop loop;
  HttpGet get(loop);
  // A Start refused for its scheme must not load the library. The accepted Start below must have
  // loaded it by the time it returns.
  EXPECT_FALSE(get.Start("ftp://127.0.0.1/anim.gif", [](HttpResult) {}));
  EXPECT_FALSE(CurlMapped());
  std::optional<HttpResult> result;
  ASSERT_TRUE(get.Start(server.Url("/anim.gif"), [&](HttpResult r) { result = std::move(r); }));
  EXPECT_TRUE(CurlMapped());
  const auto start = std::chrono::steady_clock::now();
  while (!result && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) loop.RunOnce(50);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok);
  // The body must arrive byte for byte as the server sent it.
  EXPECT_EQ(std::string(result->body.begin(), result->body.end()), AnimationBytes());
}

}  // namespace
}  // namespace platform::ui
