#pragma once
// The steps of start-up before the window: early configuration, log folder and log outputs.
#include <filesystem>
#include <optional>
#include <string>

#include "framework/result.hpp"
#include "lib/config.hpp"

namespace velk {

struct EarlyConfig {
  std::optional<AppConfig> config;
  std::string warning;  // "[config] WARNING: ..." for standard error, or empty
};
// Reads config.json for the log folder only; never writes it.
EarlyConfig read_early_config(const std::filesystem::path& path);
// The same over config_file_path(), with any warning written to standard error.
std::optional<AppConfig> read_config_for_logging();

// The identifier's "logs" folder under the local base folder.
std::string default_log_dir();
// Makes the log folder and the folders above it that are missing, each for this user alone;
// the default folder is made so when it is already there.
void make_log_folder(const std::string& dir);
// logs_dir of the early configuration, else VELK_LOG_DIR, else the default.
std::string choose_log_dir(const std::optional<AppConfig>& early);

// Filter, offset, console output, log folder, today's file, writer thread, installation and
// the offset messages, in that order. The error is the stop message for standard error.
Result<void> start_logging(const std::optional<AppConfig>& early);

}  // namespace velk
