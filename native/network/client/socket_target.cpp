/*
 * Cuts a WebSocket address into the parts a socket connection needs, working from left to right
 * over views of the caller's text. The scheme comes off first, then the authority up to the path,
 * then host and port inside the authority. The strings are copied into the result after the checks
 * have passed, so a refused address yields just the error.
 */
#include "network/client/socket_target.hpp"

#include <algorithm>

namespace velk {

Result<SocketTarget> parse_target(std::string_view address) {
  SocketTarget t;
  if (address.starts_with("wss://")) {
    t.tls = true;
    address.remove_prefix(6);
  } else if (address.starts_with("ws://")) {
    address.remove_prefix(5);
  } else {
    return fail("URL error: unsupported URL scheme");
  }
  auto end = address.find_first_of("/?#");
  std::string_view authority = address.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : address.substr(end);
  if (authority.find('@') != std::string_view::npos) return fail("URL error: credentials are not supported");
  std::string_view host = authority, port;
  bool port_given = false;
  // Brackets are looked for before a colon because an IPv6 host holds colons itself: "[::1]:9000"
  // gives host "::1" and port "9000".
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return fail("URL error: invalid IPv6 address");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("URL error: invalid port");
      port = after.substr(1);
      port_given = true;
    }
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    port_given = true;
  }
  if (host.empty()) return fail("URL error: empty host");
  if (port_given) {
    bool digits = !port.empty() && port.size() <= 5 &&
                  std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The digit and length test must stay first: std::stoul throws on text without digits, and
    // five digits at most keep it from overflowing.
    if (!digits || std::stoul(std::string(port)) > 65535 || std::stoul(std::string(port)) == 0)
      return fail("URL error: invalid port number");
  }
  t.host = std::string(host);
  t.port = port.empty() ? (t.tls ? "443" : "80") : std::string(port);
  t.host_header = std::string(authority);
  t.path = rest.empty() ? "/" : std::string(rest);
  if (t.path.front() != '/') t.path.insert(0, "/");
  return t;
}

}  // namespace velk
