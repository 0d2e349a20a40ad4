#pragma once
// AppConfig: the record of config.json, its strict reader, its two written forms and the defaults.
// Reading and saving the file itself: lib/config_file.hpp.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/result.hpp"

namespace velk {

struct AppConfig {
  std::optional<std::string> server_url;
  std::optional<std::string> db_path;
  std::optional<std::string> attachments_path;
  std::optional<std::string> logs_dir;
  std::optional<bool> silent_update;
  bool operator==(const AppConfig&) const = default;
};

// The keys, in the order of both written forms and of the array form the reader accepts.
inline constexpr std::string_view kAppConfigFields[5] = {"server_url", "db_path", "attachments_path", "logs_dir",
                                                         "silent_update"};

// Errors read "<reason> at line L column C".
Result<AppConfig> parse_app_config(std::string_view text);
Result<std::string> app_config_to_pretty_json(const AppConfig& c);
std::string app_config_to_json(const AppConfig& c);
nlohmann::ordered_json app_config_to_value(const AppConfig& c);
// Built in: a name that never resolves, so a first start reaches no one's host.
inline constexpr std::string_view kBuiltinServerUrl = "wss://server.velk.invalid/ws";
// VELK_SERVER_URL trimmed when it holds text, else the built-in address.
std::string default_server_url();
AppConfig default_app_config();

}  // namespace velk
