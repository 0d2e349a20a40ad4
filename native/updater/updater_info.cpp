/*
 * Reports the running version, the platform and whether silent updates are configured. The command
 * handler sends the JSON from updater_info(), which asks for the config file on every call and
 * stores nothing.
 */
#include "updater/updater_info.hpp"

#include "lib/app_state.hpp"
#include "lib/config_file.hpp"
#include "updater/updater_commands.hpp"

namespace velk {

bool configured_silent_update_at(const std::filesystem::path& config_path) {
  ConfigFile file = read_config_file(config_path);
  return file.parsed() && file.config.silent_update == true;
}

bool configured_silent_update(const fw::ApplicationHandle& app) {
  auto state = app.get_managed_state<AppState>();
  // The null test comes first, so a missing AppState gives false and is not dereferenced.
  return state && configured_silent_update_at(state->config_path);
}

nlohmann::ordered_json updater_info(const fw::ApplicationHandle& app) {
  return nlohmann::ordered_json{
      {"version", app.identity().version},
      {"platform", kPlatform},
      {"silentUpdate", configured_silent_update(app)},
  };
}

void cmd_get_updater_info(const ApplicationHandle& app, const Json&, const Responder& reply) {
  reply.resolve_json_text(updater_info(app).dump());
}

}  // namespace velk
