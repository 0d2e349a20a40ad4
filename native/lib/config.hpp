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

// The folder of config.json is the identifier under the roaming base folder; the early read
// at start-up and the set-up step both use this path.
std::filesystem::path config_file_path();

// File operations under the names the callers use.
bool file_exists(const std::filesystem::path& p);  // metadata readable
// Whole file as UTF-8 text; the error is the system's text (or the invalid-UTF-8 text).
Result<std::string> read_text_file(const std::filesystem::path& p);
std::string io_error_text(int err);

// The save sequence. Writes are atomic (temporary file in the same folder, flush, rename) and
// serialised across the process, so a reader never sees half a file.
enum class SaveStep { Serialize, CreateFolder, Write };
struct SaveFailure {
  SaveStep step;
  std::string text;
};
std::optional<SaveFailure> save_config_file_steps(const std::filesystem::path& path, const AppConfig& c,
                                                  bool create_folders = true);
Result<void> save_config_file(const std::filesystem::path& path, const AppConfig& c);
// Atomic replacement of one file's content (no folders created).
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace velk
