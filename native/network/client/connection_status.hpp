#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velk {

// The last stored outcome of the native connection.
struct ConnectionStatus {
  bool connected = false;
  std::optional<std::string> url;
  std::optional<std::string> error;
};

}  // namespace velk
