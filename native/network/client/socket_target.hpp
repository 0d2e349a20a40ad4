#pragma once
// Where one attempt connects: the parts of a "ws://" or "wss://" address the socket needs.
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace velk {

struct SocketTarget {
  bool tls = false;
  std::string host;
  std::string port;
  std::string host_header;
  std::string path;
};

// The address split into scheme, host, port and path; credentials, an empty host and a port
// outside 1-65535 are refused with a "URL error: ..." text.
Result<SocketTarget> parse_target(std::string_view address);

}  // namespace velk
