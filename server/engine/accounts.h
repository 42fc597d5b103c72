// The server's account list: one account per line, "NAME:HASH", where HASH
// is a salted one-way password hash in the crypt(3) format of the system
// library (yescrypt by default, with a fresh random salt per account).
// Plain passwords are never stored, logged or kept after checking.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class Accounts {
 public:
  // Reads FILE; nullopt (with a reason) when it cannot be read or a line is
  // malformed. Empty lines and lines starting with '#' are skipped.
  static std::optional<Accounts> Load(const std::string& path, std::string* error);

  // True when NAME exists and PASSWORD matches its hash.
  bool Check(std::string_view name, std::string_view password) const;
  // The hash an unknown name's password is checked against, so that the
  // refusal takes as long as a wrong password for a known name.
  const std::string& DecoyHash() const;
  bool Has(std::string_view name) const { return hashes_.count(std::string(name)) > 0; }
  size_t size() const { return hashes_.size(); }

  // Adds NAME with an existing crypt(3) hash (tests use a cheap method).
  void AddHash(std::string_view name, std::string hash) { hashes_[std::string(name)] = std::move(hash); }
  // Adds NAME in memory (used by tests and the demo's throwaway account).
  bool Add(std::string_view name, std::string_view password, std::string* error);

 private:
  std::map<std::string, std::string> hashes_;
};

// A name is usable when it is 1-16 printable ASCII characters other than ':'
// (the login message holds 16 single-byte characters).
bool ValidAccountName(std::string_view name);
// A password is usable when it is 1-16 printable ASCII characters.
bool ValidPassword(std::string_view password);

// A new salted hash of PASSWORD; empty on failure.
std::string HashPassword(std::string_view password);
bool VerifyPassword(std::string_view password, const std::string& hash);

// Appends "NAME:HASH" to FILE (created with mode 0600 when missing); refuses
// a name already in the file.
bool AppendAccount(const std::string& path, std::string_view name, std::string_view password,
                   std::string* error);

struct NewAccount {
  std::string name;
  std::string password;
};
// Appends every account of `list` to FILE in one write, or none of them: a
// bad name or password, a name given twice, or a name already in the file
// refuses the whole list.
bool AppendAccounts(const std::string& path, const std::vector<NewAccount>& list, std::string* error);

// A password for a new account: 16 characters drawn uniformly from the
// system's random source (getrandom) over the 57 letters and digits left
// when 0, 1, O, I and l (easily misread) are taken out: about 93 bits.
// Empty when the random source fails.
std::string GeneratePassword();

}  // namespace server
