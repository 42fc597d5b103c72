// Window messages between the table and the lobby, which find each other by
// window caption.
//
// A window with caption C listens on the datagram socket
// <folder>/win-<16 lowercase hex digits of FNV-1a-64(C's UTF-8 bytes)>, where
// <folder> is the per-user folder ($XDG_RUNTIME_DIR/quillmere, else
// /tmp/quillmere-<uid>; mode 0700, refused when owned by someone else or open
// to group or others). A message is one 12-byte datagram: message number,
// wParam, lParam, each 32-bit little-endian. "The window exists" means a
// datagram to that path would be accepted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Loop;

// System command to a window: restore or minimise it.
inline constexpr uint32_t WM_SYSCOMMAND = 274;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;

struct WindowMessage {
  uint32_t msg = 0;
  uint32_t wParam = 0;
  uint32_t lParam = 0;
  bool operator==(const WindowMessage&) const = default;
};

// A window listening under a caption; destroying it stops listening and
// removes the endpoint.
class LobbyListener {
 public:
  virtual ~LobbyListener() = default;
};

class LobbyLink {
 public:
  using Handler = std::function<void(const WindowMessage&)>;
  virtual ~LobbyLink() = default;

  // FindWindow by caption.
  virtual bool WindowExists(const std::string& caption) = 0;
  // PostMessage: true when the window took the message.
  virtual bool Post(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) = 0;
  // SendMessage: over datagrams the same as Post (nobody reads a reply).
  virtual bool Send(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) = 0;
  // Creates the window endpoint under `caption`; each message received is
  // handed to `handler` from the Loop. nullptr when the caption is taken by a
  // live window or the endpoint cannot be made.
  virtual std::unique_ptr<LobbyListener> Listen(const std::string& caption, Handler handler) = 0;
};

// FNV-1a, 64 bit (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
uint64_t Fnv1a64(std::string_view bytes);
// "win-" followed by the 16 lowercase hex digits of Fnv1a64(caption).
std::string EndpointName(std::string_view caption);

// The real link over Unix datagram sockets in `folder` (normally
// UserRuntimeFolder() of platform/paths.h). Creates the folder when missing.
// nullptr, with the reason in *error, when the folder is refused.
std::unique_ptr<LobbyLink> OpenUnixLobbyLink(Loop& loop, const std::string& folder,
                                             std::string* error = nullptr);

}  // namespace platform
