#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/loop.h"

namespace platform {

bool IsWebAddress(const std::string& url) {
  for (unsigned char ch : url)
    if (ch < 0x20 || ch == 0x7F) return false;
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

struct HttpGet::Impl {
  Impl(Loop& l, HttpLimits lim) : loop(l), limits(lim), timer(l) {
    timer.OnTimer([this] { OnTimeout(); });
  }
  ~Impl() { Reset(); }

  Loop& loop;
  HttpLimits limits;
  Timer timer;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::map<curl_socket_t, int> watches;
  std::function<void(HttpResult)> done;
  HttpResult result;
  bool tooLarge = false;

  // Drops the transfer and every watch; no callback.
  void Reset() {
    timer.SetEnabled(false);
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    if (headers) curl_slist_free_all(headers);
    headers = nullptr;
    for (const auto& [fd, id] : watches) loop.Unwatch(id);
    watches.clear();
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
    int mask = 0;
    if (static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Read)) mask |= CURL_CSELECT_IN;
    if (static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Write)) mask |= CURL_CSELECT_OUT;
    int running = 0;
    curl_multi_socket_action(multi, s, mask, &running);
    CheckDone();
  }

  void OnTimeout() {
    timer.SetEnabled(false);
    int running = 0;
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
    CheckDone();
  }

  // Hands the finished transfer to its callback, last of all: the callback
  // may destroy this object.
  void CheckDone() {
    if (!multi) return;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      const CURLcode code = m->data.result;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
      result.ok = code == CURLE_OK;
      if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "body larger than " + std::to_string(limits.maxBytes) + " bytes";
      } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.error = "HTTP status " + std::to_string(result.status);
      } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
      }
      if (!result.ok) result.body.clear();
      auto callback = std::move(done);
      HttpResult out = std::move(result);
      result = {};
      Reset();
      if (callback) callback(std::move(out));
      return;
    }
  }
};

HttpGet::HttpGet(Loop& loop, HttpLimits limits) : impl_(std::make_unique<Impl>(loop, limits)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpGet::~HttpGet() = default;

bool HttpGet::Busy() const {
  return impl_->easy != nullptr;
}

void HttpGet::Cancel() {
  impl_->Reset();
}

bool HttpGet::Start(const std::string& url, std::function<void(HttpResult)> done) {
  Impl& d = *impl_;
  d.Reset();
  if (!IsWebAddress(url)) return false;
  d.result = {};
  d.tooLarge = false;
  d.multi = curl_multi_init();
  d.easy = curl_easy_init();
  if (!d.multi || !d.easy) {
    d.Reset();
    return false;
  }
  CURL* e = d.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Only the web: a redirect to file://, ftp:// or anything else fails.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, d.limits.maxRedirects);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(d.limits.maxBytes));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, d.limits.timeoutMs);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, d.limits.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Tarnel");
  // A forced refresh: no cached copy on the way.
  d.headers = curl_slist_append(d.headers, "Cache-Control: no-cache");
  d.headers = curl_slist_append(d.headers, "Pragma: no-cache");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, d.headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &d);
  curl_multi_setopt(d.multi, CURLMOPT_SOCKETFUNCTION, &Impl::OnSocket);
  curl_multi_setopt(d.multi, CURLMOPT_SOCKETDATA, &d);
  curl_multi_setopt(d.multi, CURLMOPT_TIMERFUNCTION, &Impl::OnTimerRequest);
  curl_multi_setopt(d.multi, CURLMOPT_TIMERDATA, &d);
  d.done = std::move(done);
  if (curl_multi_add_handle(d.multi, e) != CURLM_OK) {
    d.Reset();
    return false;
  }
  return true;
}

}  // namespace platform
