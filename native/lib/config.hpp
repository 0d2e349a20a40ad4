#pragma once
// AppConfig and config.json: the strict reader, the pretty writer and the defaults.
#include <filesystem>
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

Result<AppConfig> parse_app_config(std::string_view text);
Result<std::string> app_config_to_pretty_json(const AppConfig& c);
std::string app_config_to_json(const AppConfig& c);
nlohmann::ordered_json app_config_to_value(const AppConfig& c);
std::string default_server_url();
AppConfig default_app_config();

// Atomic, serialised write of config.json (temporary file, flush, rename).
Result<void> save_config_file(const std::filesystem::path& path, const AppConfig& c);

}  // namespace velk
