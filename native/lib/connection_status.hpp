#pragma once
// The stored connection status: written by the server connection, read by the pages through it.
#include <optional>
#include <string>

namespace velk {

// The last stored outcome of the native connection.
struct ConnectionStatus {
  bool connected = false;
  std::optional<std::string> url;
  std::optional<std::string> error;
};

}  // namespace velk
