/*
 * Brings the configuration, its file and the shared state into agreement when the window exists.
 * The file is read once; the values come from the early copy, the file or the defaults, and then a
 * missing file is created or a valid one gets its missing key. The result goes into AppState,
 * which is registered before the connection starts. The shorter setup_app supplies the real path
 * and connection step, so the longer one can run with others.
 */
#include "app/setup.hpp"

#include "lib/app_state.hpp"
#include "lib/config_file.hpp"
#include "lib/file_io.hpp"
#include "lib/log.hpp"
#include "network/client/startup_task.hpp"
#include "updater/launch_installer.hpp"

namespace velk {
namespace {

using log::Level;

// Steps 4a to 4e: the configuration in memory, and whether the file must be left alone.
struct Loaded {
  AppConfig config;
  // True when the file exists but could not be read or parsed; setup_app then skips the backfill.
  bool leave_file = false;
};

// An early configuration wins over whatever the file holds now. Otherwise the state of the file
// decides: absent gives the defaults, unreadable or corrupt gives the defaults with leave_file
// set, and parsed gives its own values.
Loaded load_config(std::optional<AppConfig> early, const std::filesystem::path& path, const ConfigFile& file) {
  if (early) return {std::move(*early), false};
  if (!file.exists) return {default_app_config(), false};
  switch (file.state) {
    case ConfigFile::State::Absent: return {default_app_config(), false};
    case ConfigFile::State::Unreadable:
      VELK_LOG(Level::Warn, log::kLib,
               fmt::format("[App] Could not read config at {}: {}. Falling back to defaults.",
                           log::escape_controls(path.string()), log::escape_controls(file.error)));
      return {default_app_config(), true};
    case ConfigFile::State::Corrupt:
      VELK_LOG(Level::Warn, log::kLib,
               fmt::format("[App] Ignoring corrupt config at {}: {}. Falling back to defaults without "
                           "overwriting the file.",
                           log::escape_controls(path.string()), log::escape_controls(file.error)));
      return {default_app_config(), true};
    case ConfigFile::State::Parsed: break;
  }
  return {file.config, false};
}

// Without a default server address no file is written. The address is put into the caller's config
// as well, so the first start can already connect to it, but an address that is already set is
// kept.
void create_missing_file(AppConfig& config, const std::filesystem::path& path) {
  std::string url = default_server_url();
  if (url.empty()) return;
  if (!config.server_url) config.server_url = url;
  if (!save_config_file_steps(path, config))
    VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Created default config at {}", log::escape_controls(path.string())));
}

// Only a file that parses is ours to rewrite.
void backfill_silent_update(const AppConfig& config, const std::filesystem::path& path, const ConfigFile& file) {
  // The search looks at the raw text because the parsed config cannot tell a missing key from one
  // with its default value. The parsed check is needed as well: an early configuration leaves
  // leave_file false even if the file has since become corrupt.
  if (!file.parsed() || file.text.find("silent_update") != std::string::npos) return;
  auto pretty = app_config_to_pretty_json(config);
  if (!pretty) return;
  if (write_file_atomically(path, *pretty))
    VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Backfilled silent_update key in {}", log::escape_controls(path.string())));
}

}  // namespace

void setup_app(const fw::ApplicationHandle& app, std::optional<AppConfig> early,
               const std::filesystem::path& config_path, const StartConnection& start) {
  VELK_LOG(Level::Info, log::kLib, "[App] Running in desktop mode - showing main window");
  app.focus_window("main");
  VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Config path: {}", log::escape_controls(config_path.string())));

  ConfigFile file = read_config_file(config_path);
  Loaded loaded = load_config(std::move(early), config_path, file);
  // A reference, so that an address filled in by create_missing_file also reaches the state and
  // the connection below.
  AppConfig& config = loaded.config;
  if (!file_exists(config_path)) create_missing_file(config, config_path);
  else if (!loaded.leave_file) backfill_silent_update(config, config_path, file);

  auto state = std::make_shared<AppState>();
  state->config_path = config_path;
  state->app_config.value = config;
  state->app_handle.value = app;
  // Registered before the task starts, so the task always finds it.
  app.manage(state);

  if (config.server_url) {
    VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Will attempt connection to server: {}", log::escape_controls(*config.server_url)));
    // An empty function is allowed and means that no connection is started.
    if (start) start(app, *config.server_url);
  } else {
    VELK_LOG(Level::Info, log::kLib, "[App] No server URL configured. User will enter it on the login screen.");
  }
}

void setup_app(const fw::ApplicationHandle& app, std::optional<AppConfig> early) {
  setup_app(app, std::move(early), config_file_path(), start_startup_connection);
  // Runs after the main set-up, and is skipped when the local folder cannot be determined.
  if (auto local = app.local_app_folder()) updater::clear_ended_launches(local.value());
}

}  // namespace velk
