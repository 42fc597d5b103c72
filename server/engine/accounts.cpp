#include "server/engine/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace server {

bool ValidAccountName(std::string_view name) {
  if (name.empty() || name.size() > 16) return false;
  for (char c : name)
    if (c <= ' ' || c > '~' || c == ':') return false;
  return true;
}

bool ValidPassword(std::string_view password) {
  if (password.empty() || password.size() > 16) return false;
  for (char c : password)
    if (c < ' ' || c > '~') return false;
  return true;
}

std::string HashPassword(std::string_view password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // nullptr prefix: the library's preferred method; random bytes from the OS.
  if (!crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof salt)) return {};
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* h = crypt_r(pw.c_str(), salt, data.get());
  explicit_bzero(pw.data(), pw.size());
  if (!h || h[0] == '*') return {};
  return h;
}

bool VerifyPassword(std::string_view password, const std::string& hash) {
  if (hash.empty() || hash[0] == '*') return false;
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* h = crypt_r(pw.c_str(), hash.c_str(), data.get());
  explicit_bzero(pw.data(), pw.size());
  if (!h || h[0] == '*') return false;
  size_t n = std::strlen(h);
  if (n != hash.size()) return false;
  unsigned diff = 0;  // no early exit: the time does not tell where they differ
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(h[i] ^ hash[i]);
  return diff == 0;
}

std::optional<Accounts> Accounts::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read accounts file " + path;
    return std::nullopt;
  }
  Accounts a;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    if (colon == std::string::npos || !ValidAccountName(name) || colon + 1 >= line.size() ||
        line[colon + 1] != '$') {
      if (error) *error = path + ":" + std::to_string(lineNo) + ": not NAME:HASH";
      return std::nullopt;
    }
    a.hashes_[name] = line.substr(colon + 1);
  }
  return a;
}

bool Accounts::Check(std::string_view name, std::string_view password) const {
  auto it = hashes_.find(std::string(name));
  if (it == hashes_.end()) {
    // Same work for an unknown name, so the reply time does not reveal it.
    VerifyPassword(password, DecoyHash());
    return false;
  }
  return VerifyPassword(password, it->second);
}

const std::string& Accounts::DecoyHash() const {
  // A stored hash carries its method, cost and salt: checking against it
  // costs what a known name costs. A fresh hash of the preferred method only
  // when nothing is stored (a list of older or cheaper hashes would otherwise
  // answer an unknown name faster or slower than a known one).
  if (!hashes_.empty()) return hashes_.begin()->second;
  static const std::string dummy = HashPassword("x");
  return dummy;
}

bool Accounts::Add(std::string_view name, std::string_view password, std::string* error) {
  if (!ValidAccountName(name) || !ValidPassword(password)) {
    if (error) *error = "account names and passwords are 1-16 printable ASCII characters";
    return false;
  }
  std::string h = HashPassword(password);
  if (h.empty()) {
    if (error) *error = "hashing failed";
    return false;
  }
  hashes_[std::string(name)] = h;
  return true;
}

bool AppendAccount(const std::string& path, std::string_view name, std::string_view password,
                   std::string* error) {
  return AppendAccounts(path, {{std::string(name), std::string(password)}}, error);
}

bool AppendAccounts(const std::string& path, const std::vector<NewAccount>& list, std::string* error) {
  std::set<std::string> names;
  for (const NewAccount& a : list) {
    if (!ValidAccountName(a.name) || !ValidPassword(a.password)) {
      if (error)
        *error = "account names and passwords are 1-16 printable ASCII characters (name '" +
                 (ValidAccountName(a.name) ? a.name : std::string("?")) + "')";
      return false;
    }
    if (!names.insert(a.name).second) {
      if (error) *error = "account " + a.name + " is given twice";
      return false;
    }
  }
  if (access(path.c_str(), F_OK) == 0) {
    auto existing = Accounts::Load(path, error);
    if (!existing) return false;
    for (const NewAccount& a : list)
      if (existing->Has(a.name)) {
        if (error) *error = "account " + a.name + " already exists";
        return false;
      }
  }
  std::string lines;
  for (const NewAccount& a : list) {
    std::string h = HashPassword(a.password);
    if (h.empty()) {
      if (error) *error = "hashing failed";
      return false;
    }
    lines += a.name + ":" + h + "\n";
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  close(fd);
  if (!ok && error) *error = "short write to " + path;
  return ok;
}

std::string GeneratePassword() {
  static constexpr char kAlphabet[] = "23456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
  constexpr unsigned kN = sizeof kAlphabet - 1;
  // Bytes at or above the largest multiple of kN are drawn again, so that
  // every character is equally likely.
  constexpr unsigned kLimit = 256 / kN * kN;
  std::string out;
  while (out.size() < 16) {
    unsigned char buf[32];
    ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      explicit_bzero(out.data(), out.size());
      return {};
    }
    for (ssize_t i = 0; i < n && out.size() < 16; ++i)
      if (buf[i] < kLimit) out.push_back(kAlphabet[buf[i] % kN]);
    explicit_bzero(buf, sizeof buf);
  }
  return out;
}

}  // namespace server
