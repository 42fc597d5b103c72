// The practice table on this machine, shared by tarnel-demo and the lobby
// window's 练习: tarnel-server on 127.0.0.1 with three bots that chat a
// little, on a port the system picks, with a throwaway account "demo" whose
// random password lives in a private temporary folder. Stopping it stops
// the server, forgets the password and removes the folder.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lobby {

struct PracticeOptions {
  std::string thinkMs = "800";
  std::string seed;  // empty: the time of day
  std::string turnSeconds = "20";
  bool props = true;  // the server's treasure chests for the prop plug-in
};

class PracticeServer {
 public:
  static constexpr const char* kAccount = "demo";

  PracticeServer() = default;
  ~PracticeServer() { Stop(); }
  PracticeServer(const PracticeServer&) = delete;
  PracticeServer& operator=(const PracticeServer&) = delete;

  // Starts `serverBin` and waits (up to ten seconds) for the port it prints.
  // False with a reason when the folder, the account or the server fails.
  bool Start(const std::string& serverBin, const PracticeOptions& options, std::string* error);
  bool Running() const { return pid_ > 0; }
  int Port() const { return port_; }
  const std::string& Password() const { return password_; }
  pid_t Pid() const { return pid_; }
  // The server's standard output: read it (Drain) so the server never blocks.
  int OutputFd() const { return out_; }
  // Moves what the server printed into the log in the private folder;
  // false once its output has ended (the server gone) or is not open.
  bool Drain();
  // The server's exit status once it has stopped by itself.
  std::optional<int> Ended();
  void Stop();

 private:
  std::string work_, accounts_, log_;
  std::string password_;
  pid_t pid_ = -1;
  int out_ = -1;
  int logFd_ = -1;
  int port_ = 0;
};

// 12 characters from an alphabet without look-alikes, from /dev/urandom.
std::string RandomPassword();

}  // namespace lobby
