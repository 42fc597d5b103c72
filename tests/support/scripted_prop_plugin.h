// A prop plug-in whose answers a test sets beforehand and whose calls it
// reads back afterwards. Any method named in `failing` reports a failed call;
// one named in `throwing` raises an error instead (which the loader of a real
// plug-in would have turned into a failed call).
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/plugin.h"

namespace platform {

class ScriptedPropPlugin final : public PropPlugin {
 public:
  // --- answers ---
  bool initResult = true;
  bool baoResult = true;
  PropChestLayout layout;
  bool userResult = true;
  std::deque<PropSendItem> queue;        // items handed out by GetSendBuff, front first
  std::optional<int16_t> countOverride;  // CheckSendBuff's answer instead of queue.size()
  PropScore score;
  std::set<std::string> failing;
  std::set<std::string> throwing;

  // --- what the table did ---
  std::vector<std::string> calls;  // "Method(arg,...)" in call order
  std::vector<PropUserArgs> users;
  std::vector<std::vector<uint8_t>> received;  // Rec_MSG messages

  std::optional<bool> Initdll(const PropInitArgs& a) override {
    if (Log("Initdll(" + a.user + "," + std::to_string(a.screenMode) + "," + std::to_string(a.param) +
            (a.key.empty() ? "" : "," + a.key) + ")"))
      return {};
    return initResult;
  }
  std::optional<bool> GetBaoInfo(PropChestLayout& out) override {
    if (Log("GetBaoInfo()")) return {};
    out = layout;
    return baoResult;
  }
  std::optional<bool> SetUserinfo(const PropUserArgs& u) override {
    users.push_back(u);
    if (Log("SetUserinfo(" + u.name + "," + std::to_string(u.position) + ")")) return {};
    return userResult;
  }
  std::optional<int16_t> CheckSendBuff() override {
    if (Log("CheckSendBuff()")) return {};
    return countOverride ? *countOverride : static_cast<int16_t>(queue.size());
  }
  bool GetSendBuff(PropSendItem& item) override {
    if (Log("GetSendBuff(" + std::to_string(item.kind) + ")") || queue.empty()) return false;
    PropSendItem next = std::move(queue.front());
    queue.pop_front();
    next.picture = item.picture;  // the caller's reference stays the caller's
    item = std::move(next);
    return true;
  }
  bool GetScoreInfo(PropScore& out) override {
    if (Log("GetScoreInfo()")) return false;
    out = score;
    return true;
  }
  bool ClearUser(int16_t p) override { return !Log("ClearUser(" + std::to_string(p) + ")"); }
  bool Rec_MSG(std::span<const uint8_t> msg) override {
    received.emplace_back(msg.begin(), msg.end());
    return !Log("Rec_MSG(" + std::to_string(msg.size() > 3 ? msg[3] : -1) + ")");
  }
  bool rec_state(int16_t kind, bool on) override {
    return !Log("rec_state(" + std::to_string(kind) + "," + (on ? "1" : "0") + ")");
  }
  bool InitShowEnd() override { return !Log("InitShowEnd()"); }
  bool ShowGif(int16_t which, bool on) override {
    return !Log("ShowGif(" + std::to_string(which) + "," + (on ? "1" : "0") + ")");
  }
  bool InitShowNext(bool newGame) override {
    return !Log(std::string("InitShowNext(") + (newGame ? "1" : "0") + ")");
  }
  bool setbankstate(int16_t s) override { return !Log("setbankstate(" + std::to_string(s) + ")"); }
  bool SetKeyDown(int16_t key) override { return !Log("SetKeyDown(" + std::to_string(key) + ")"); }
  bool FixBuffPos() override { return !Log("FixBuffPos()"); }
  bool UpdataMyProp(bool on) override { return !Log(std::string("UpdataMyProp(") + (on ? "1" : "0") + ")"); }
  bool InitExit(int16_t closing) override { return !Log("InitExit(" + std::to_string(closing) + ")"); }

 private:
  // Records the call; true when this method is set to fail.
  bool Log(const std::string& call) {
    calls.push_back(call);
    const std::string method = call.substr(0, call.find('('));
    if (throwing.count(method) != 0) throw std::runtime_error(method + " raised an error");
    return failing.count(method) != 0;
  }
};

}  // namespace platform
