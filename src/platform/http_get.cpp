/*
 * Runs one HTTP(S) GET at a time on the program's event loop through libcurl's multi interface.
 * libcurl is opened with dlopen on the first Start. Start clears any earlier transfer, builds a
 * multi and an easy handle, sets limits and callbacks, and adds the handle. libcurl then asks,
 * through OnSocket and OnTimerRequest, for descriptor watches and a timer on the loop. When a
 * watch or the timer fires, OnReady or OnTimeout drives multi_socket_action, then CheckDone turns
 * the finished transfer into an HttpResult, clears all state and calls the stored callback last.
 */
#include "platform/http_get.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/loop.h"

namespace platform {

namespace {

// libcurl is loaded the first time a download starts, not with the program:
// with its TLS and authentication libraries it is some thirty shared
// objects, about 5 MB of resident pages and a sixth of the start-up's
// processor time, for a feature most sittings never use.
struct Curl {
  // Each pointer has the exact type of the libcurl function it stands for, so calls through it are
  // type-checked as if linked directly. All stay null until LoadCurl binds them.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_setopt) multi_setopt = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Fills one field from the opened library, cast to that field's pointer type. It returns false
// when dlsym finds nothing, which fails the whole load.
template <typename F>
bool Bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// The library (by the soname its development files link against: the
// loader's usual search, as at start-up), once, initialised; nullptr when it
// is missing or incomplete. Never unloaded: its global state lives on.
const Curl* LoadCurl() {
  // A function-local static set by a lambda: the language runs the lambda once, even with
  // concurrent first calls. A failed load is kept as nullptr, so later Starts never retry dlopen.
  static const Curl* loaded = [] () -> const Curl* {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    // Static so the returned pointer outlives the lambda.
    static Curl c;
    // The && chain stops at the first missing symbol and leaves the later fields null. The result
    // is then nullptr, so those fields are never called.
    const bool ok = Bind(lib, "curl_global_init", c.global_init) && Bind(lib, "curl_easy_init", c.easy_init) &&
                    Bind(lib, "curl_easy_setopt", c.easy_setopt) &&
                    Bind(lib, "curl_easy_getinfo", c.easy_getinfo) &&
                    Bind(lib, "curl_easy_strerror", c.easy_strerror) &&
                    Bind(lib, "curl_easy_cleanup", c.easy_cleanup) && Bind(lib, "curl_multi_init", c.multi_init) &&
                    Bind(lib, "curl_multi_setopt", c.multi_setopt) &&
                    Bind(lib, "curl_multi_add_handle", c.multi_add_handle) &&
                    Bind(lib, "curl_multi_remove_handle", c.multi_remove_handle) &&
                    Bind(lib, "curl_multi_socket_action", c.multi_socket_action) &&
                    Bind(lib, "curl_multi_info_read", c.multi_info_read) &&
                    Bind(lib, "curl_multi_cleanup", c.multi_cleanup) &&
                    Bind(lib, "curl_slist_append", c.slist_append) &&
                    Bind(lib, "curl_slist_free_all", c.slist_free_all);
    // Global initialisation runs once, and only after every symbol is bound.
    if (!ok || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &c;
  }();
  return loaded;
}

}  // namespace

bool IsWebAddress(const std::string& url) {
  // Bytes are read as unsigned char, so bytes of 0x80 and above pass, and only bytes below 0x20
  // and DEL reject the address, wherever they appear in it.
  for (unsigned char ch : url)
    if (ch < 0x20 || ch == 0x7F) return false;
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

struct HttpGet::Impl {
  // The timer callback is bound once and serves every transfer; the timer runs only while
  // OnTimerRequest enables it.
  Impl(Loop& l, HttpLimits lim) : loop(l), limits(lim), timer(l) {
    timer.OnTimer([this] { OnTimeout(); });
  }
  ~Impl() { Reset(); }

  Loop& loop;
  HttpLimits limits;
  Timer timer;
  const Curl* curl = nullptr;  // set while a transfer exists
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // Maps each curl socket to the id the loop returned for its watch, so libcurl's later change or
  // removal reaches the same watch.
  std::map<curl_socket_t, int> watches;
  std::function<void(HttpResult)> done;
  HttpResult result;
  // Set by OnData when the cap stops the body, so CheckDone reports the size rather than libcurl's
  // write error.
  bool tooLarge = false;

  // Drops the transfer and every watch; no callback.
  void Reset() {
    timer.SetEnabled(false);
    if (multi && easy) curl->multi_remove_handle(multi, easy);
    if (easy) curl->easy_cleanup(easy);
    easy = nullptr;
    if (multi) curl->multi_cleanup(multi);
    multi = nullptr;
    if (headers) curl->slist_free_all(headers);
    headers = nullptr;
    for (const auto& [fd, id] : watches) loop.Unwatch(id);
    watches.clear();
    // Dropping the callback is what keeps Cancel and destruction silent.
    done = nullptr;
  }

  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Impl*>(user);
    const size_t n = size * count;
    // A body past the cap ends the transfer at once, announced or not.
    if (d->result.body.size() + n > d->limits.maxBytes) {
      d->tooLarge = true;
      return 0;
    }
    d->result.body.insert(d->result.body.end(), data, data + n);
    return n;
  }

  static int OnSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
    auto* d = static_cast<Impl*>(user);
    auto it = d->watches.find(s);
    if (what == CURL_POLL_REMOVE) {
      if (it != d->watches.end()) {
        d->loop.Unwatch(it->second);
        d->watches.erase(it);
      }
      return 0;
    }
    // Anything other than plain in or out, such as CURL_POLL_INOUT, watches both directions.
    const WatchEvents ev = what == CURL_POLL_IN    ? WatchEvents::Read
                           : what == CURL_POLL_OUT ? WatchEvents::Write
                                                   : WatchEvents::ReadWrite;
    if (it != d->watches.end()) {
      d->loop.ChangeWatch(it->second, ev);
    } else {
      d->watches[s] = d->loop.Watch(s, ev, [d, s](WatchEvents ready) { d->OnReady(s, ready); });
    }
    return 0;
  }

  static int OnTimerRequest(CURLM*, long timeoutMs, void* user) {
    auto* d = static_cast<Impl*>(user);
    // A negative timeout is libcurl's request to stop the timer.
    if (timeoutMs < 0) {
      d->timer.SetEnabled(false);
    } else {
      // "Now" comes as 0; the loop's timers need at least a millisecond.
      d->timer.SetInterval(static_cast<int>(std::clamp<long>(timeoutMs, 1, 60'000)));
      d->timer.SetEnabled(true);
    }
    return 0;
  }

  void OnReady(curl_socket_t s, WatchEvents ready) {
    // Translates the loop's ready flags into libcurl's CSELECT bits for this socket.
    int mask = 0;
    if (static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Read)) mask |= CURL_CSELECT_IN;
    if (static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Write)) mask |= CURL_CSELECT_OUT;
    int running = 0;
    curl->multi_socket_action(multi, s, mask, &running);
    CheckDone();
  }

  void OnTimeout() {
    // Disabled first, so a timer that libcurl requests during the call below is not switched off
    // afterwards.
    timer.SetEnabled(false);
    int running = 0;
    curl->multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
    CheckDone();
  }

  // Hands the finished transfer to its callback, last of all: the callback
  // may destroy this object.
  void CheckDone() {
    // No multi handle means no transfer is left to report.
    if (!multi) return;
    int left = 0;
    while (CURLMsg* m = curl->multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      const CURLcode code = m->data.result;
      // The status is left at 0 when no response arrived.
      curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
      result.ok = code == CURLE_OK;
      // FILESIZE_EXCEEDED comes from an announced length over CURLOPT_MAXFILESIZE; tooLarge covers
      // a body that grew past the cap unannounced.
      if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "body larger than " + std::to_string(limits.maxBytes) + " bytes";
      } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.error = "HTTP status " + std::to_string(result.status);
      } else if (code != CURLE_OK) {
        result.error = curl->easy_strerror(code);
      }
      if (!result.ok) result.body.clear();
      // The callback and result are moved out before Reset clears them. The callback runs last and
      // the method returns at once, because the callback may destroy this object.
      auto callback = std::move(done);
      HttpResult out = std::move(result);
      result = {};
      Reset();
      if (callback) callback(std::move(out));
      return;
    }
  }
};

HttpGet::HttpGet(Loop& loop, HttpLimits limits) : impl_(std::make_unique<Impl>(loop, limits)) {}

HttpGet::~HttpGet() = default;

// easy is non-null from a successful Start until Reset.
bool HttpGet::Busy() const {
  return impl_->easy != nullptr;
}

void HttpGet::Cancel() {
  impl_->Reset();
}

bool HttpGet::Start(const std::string& url, std::function<void(HttpResult)> done) {
  Impl& d = *impl_;
  // Abandons any running transfer without calling its callback.
  d.Reset();
  if (!IsWebAddress(url)) return false;
  d.curl = LoadCurl();
  if (!d.curl) return false;
  const Curl& api = *d.curl;
  d.result = {};
  d.tooLarge = false;
  d.multi = api.multi_init();
  d.easy = api.easy_init();
  if (!d.multi || !d.easy) {
    d.Reset();
    return false;
  }
  CURL* e = d.easy;
  api.easy_setopt(e, CURLOPT_URL, url.c_str());
  // Only the web: a redirect to file://, ftp:// or anything else fails.
  api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(e, CURLOPT_MAXREDIRS, d.limits.maxRedirects);
  // Lets libcurl refuse a response whose announced length exceeds the cap before any body is
  // stored.
  api.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(d.limits.maxBytes));
  api.easy_setopt(e, CURLOPT_TIMEOUT_MS, d.limits.timeoutMs);
  api.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, d.limits.connectTimeoutMs);
  // Keeps libcurl from using signals, for example for time-outs during name resolution.
  api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  api.easy_setopt(e, CURLOPT_USERAGENT, "Tarnel");
  // A forced refresh: no cached copy on the way.
  d.headers = api.slist_append(d.headers, "Cache-Control: no-cache");
  d.headers = api.slist_append(d.headers, "Pragma: no-cache");
  api.easy_setopt(e, CURLOPT_HTTPHEADER, d.headers);
  api.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnData);
  // Impl lives behind impl_, so this address stays fixed for the whole transfer.
  api.easy_setopt(e, CURLOPT_WRITEDATA, &d);
  api.multi_setopt(d.multi, CURLMOPT_SOCKETFUNCTION, &Impl::OnSocket);
  api.multi_setopt(d.multi, CURLMOPT_SOCKETDATA, &d);
  api.multi_setopt(d.multi, CURLMOPT_TIMERFUNCTION, &Impl::OnTimerRequest);
  api.multi_setopt(d.multi, CURLMOPT_TIMERDATA, &d);
  // The callback is stored before the handle is added, because adding can already call
  // OnTimerRequest. Completion is only ever reported from loop events.
  d.done = std::move(done);
  if (api.multi_add_handle(d.multi, e) != CURLM_OK) {
    d.Reset();
    return false;
  }
  return true;
}

}  // namespace platform
