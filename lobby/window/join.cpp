/*
 * Turns the lobby window's join fields into the table program's launch options, and puts into
 * words why a table ended. JoinOptions trims the fields and rejects empty ones. It then builds an
 * argument list for ParseOptions and maps any parse error to a two-line Chinese and English
 * message. WhyTableEnded first checks what the lobby itself saw, then the exit status, and returns
 * the first matching message.
 */
#include "lobby/window/join.h"

#include <cstdint>
#include <vector>

namespace lobby {

namespace {

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  // Strips spaces and tabs from both ends: "  a b\t" gives "a b", and an all-blank string gives
  // "".
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::optional<Options> JoinOptions(const JoinFields& f, const std::string& table, std::string* why) {
  // why may be null, in which case only nullopt comes back.
  auto fail = [&](const char* zh, const char* en) -> std::optional<Options> {
    if (why) *why = std::string(zh) + "\n" + en;
    return std::nullopt;
  };
  // The password is left untrimmed, so ParseOptions judges any blanks in it as they were typed.
  const std::string server = Trimmed(f.server), account = Trimmed(f.account), proxy = Trimmed(f.proxy);
  if (server.empty()) return fail("请填写服务器地址（主机:端口）。", "Enter the server as host:port.");
  if (account.empty() || f.password.empty()) return fail("请填写账号和密码。", "Enter the account and the password.");
  // The stand-in's parser checks every field as the table and the login
  // message need them.
  std::vector<std::string> args = {"--caption", kLobbyCaption, "--server", server,  "--user",
                                   account,     "--password",  f.password, "--room", "Tarnel"};
  if (!proxy.empty()) {
    args.push_back("--proxy");
    args.push_back(proxy);
  }
  args.push_back("--");
  args.push_back(table);
  std::string error;
  auto options = ParseOptions(args, &error);
  // args[7] is the password's copy; it is zeroed whether or not parsing succeeded.
  std::fill(args[7].begin(), args[7].end(), '\0');
  if (options) return options;
  // The error text is matched by substring in this order; the first match wins, and any other
  // error is taken as a bad account or password.
  if (error.find("--server") != std::string::npos)
    return fail("服务器地址应为 主机:端口，端口 1-65535。", "The server is host:port, port 1-65535.");
  if (error.find("proxy") != std::string::npos)
    return fail("代理应为 socks5://[用户[:密码]@]主机:端口。", "The proxy is socks5://[user[:pass]@]host:port.");
  if (error.find("'$'") != std::string::npos) return fail("各项不能含有 $ 字符。", "No field may contain '$'.");
  return fail("账号和密码为 1-16 个英文字母、数字或符号，不含空格。",
              "Account and password are 1-16 ASCII letters, digits or signs, no blanks.");
}

std::string WhyTableEnded(const TableSeen& seen, int status) {
  // at is either empty or the server with a leading space, so the sentences read right either way.
  const std::string at = seen.server.empty() ? "" : " " + seen.server;
  // The lobby's own observations come before the status, because a table the lobby stopped ends by
  // signal.
  if (seen.unreachable)
    return "无法连接服务器" + at + "。\nThe server" + at + " could not be reached.";
  if (seen.serverGone) return "练习服务器停止了。\nThe practice server stopped.";
  if (seen.left) return "你已离开牌桌（或与服务器的连接已断开）。\nYou left the table (or lost the connection).";
  if (status == kExitLoginRefused)
    return "登录被拒绝：账号或密码错误。\nLogin refused: wrong account or password.";
  if (status == kExitNoSeat)
    return "登录被拒绝：该账号已在座，或没有空座位。\nLogin refused: the account is seated already, or no seat is free.";
  // One query means the login was written but not yet accepted.
  if (status == 0 && seen.queries == 1 && seen.refusalAfterLogin)
    return "登录被拒绝。\nLogin refused by the server.";
  if (status == 0 && seen.queries == 0)
    return "牌桌在连接服务器之前关闭了。\nThe table closed before it reached the server.";
  if (status == 0) return "牌桌已关闭。\nThe table was closed.";
  if (status == 127) return "无法启动牌桌程序。\nThe table program could not be started.";
  // For example, status 143 is reported as signal 15.
  if (status > 128) {
    const std::string sig = std::to_string(status - 128);
    return "牌桌异常退出（信号 " + sig + "）。\nThe table crashed (signal " + sig + ").";
  }
  const std::string code = std::to_string(status);
  return "牌桌异常结束（退出状态 " + code + "）。\nThe table ended with exit status " + code + ".";
}

}  // namespace lobby
