// One HTTP(S) download on the event loop, through libcurl's multi interface:
// the loop watches curl's sockets and runs its timer, so the table never
// waits for the network.
//
// Only http and https addresses are fetched (redirects included); the body
// is capped (a larger one fails at once, whether the server announces its
// length or not); the whole transfer and the connection each have a
// time-out; a status of 400 or above is a failure. Every download asks
// caches for a fresh copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Loop;

struct HttpLimits {
  size_t maxBytes = size_t{16} << 20;
  long timeoutMs = 30'000;
  long connectTimeoutMs = 10'000;
  long maxRedirects = 5;
};

struct HttpResult {
  bool ok = false;
  long status = 0;     // the HTTP status, 0 when none arrived
  std::string error;   // why it failed
  std::vector<uint8_t> body;
};

// True for an address starting "http://" or "https://" (letter case
// ignored) without control characters.
bool IsWebAddress(const std::string& url);

class HttpGet {
 public:
  explicit HttpGet(Loop& loop, HttpLimits limits = {});
  // Abandons a download still running; its callback is not called.
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  // Starts the download (abandoning one still running). `done` runs on the
  // loop once, never from inside Start; it may destroy this object. Returns
  // false (and never calls `done`) for an address that is not http/https or
  // when libcurl cannot start.
  bool Start(const std::string& url, std::function<void(HttpResult)> done);
  void Cancel();
  bool Busy() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
