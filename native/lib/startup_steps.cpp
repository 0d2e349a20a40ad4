#include "lib/startup_steps.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "framework/app.hpp"
#include "lib/config_file.hpp"
#include "lib/env.hpp"
#include "lib/log.hpp"
#include "velk-types/daily_log/daily_log.hpp"

namespace velk {

EarlyConfig read_early_config(const std::filesystem::path& path) {
  ConfigFile file = read_config_file(path);
  if (!file.exists) return {};
  switch (file.state) {
    case ConfigFile::State::Absent: return {};
    case ConfigFile::State::Unreadable:
      return {std::nullopt, fmt::format("[config] WARNING: could not read config at {}: {}", path.string(), file.error)};
    case ConfigFile::State::Corrupt:
      return {std::nullopt, fmt::format("[config] WARNING: ignoring corrupt config at {}: {}", path.string(), file.error)};
    case ConfigFile::State::Parsed: break;
  }
  return {std::move(file.config), {}};
}

std::optional<AppConfig> read_config_for_logging() {
  EarlyConfig early = read_early_config(config_file_path());
  if (!early.warning.empty()) std::fprintf(stderr, "%s\n", log::escape_controls(early.warning).c_str());
  return std::move(early.config);
}

std::string default_log_dir() { return (fw::local_base_folder() / "com.velk.web/logs").string(); }

void make_log_folder(const std::string& dir) {
  if (dir.empty()) return;  // the working folder
  // Every folder made on the way is this user's alone; one that is there already is left as it
  // is, as it may be shared on purpose. The open of the day's file decides the rest.
  std::filesystem::path at;
  for (const auto& part : std::filesystem::path(dir)) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
  // Our own folder, made open to others by an earlier version, is closed to them.
  struct stat st {};
  if (dir == default_log_dir() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(dir.c_str(), st.st_mode & 0700);
}

std::string choose_log_dir(const std::optional<AppConfig>& early) {
  if (early && early->logs_dir) return *early->logs_dir;
  if (auto v = env::text("VELK_LOG_DIR")) return *v;
  return default_log_dir();
}

Result<void> start_logging(const std::optional<AppConfig>& early) {
  log::Options options;
  options.filter = log::filter_from_env();
  log::LogOffset offset = log::detect_log_offset();
  options.offset_seconds = offset.seconds;
  options.colour = log::colour_from_env();

  std::string dir = choose_log_dir(early);
  make_log_folder(dir);

  auto file = daily_log::DailyLog::open(dir, "velk");
  if (!file) return fail(file.error());
  auto installed = log::install(options, std::make_unique<daily_log::DailyLog>(std::move(*file)));
  if (!installed) return installed;

  for (const auto& m : offset.messages) VELK_LOG(m.level, log::kLib, m.text);
  return {};
}

}  // namespace velk
