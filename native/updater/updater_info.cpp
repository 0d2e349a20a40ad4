#include "updater/updater_info.hpp"

#include <fstream>
#include <sstream>

#include "lib/app_state.hpp"
#include "lib/commands.hpp"
#include "lib/config.hpp"

namespace velk {

bool configured_silent_update_at(const std::filesystem::path& config_path) {
  std::ifstream in(config_path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  auto config = parse_app_config(text.str());
  return config.ok() && config->silent_update == true;
}

bool configured_silent_update(const fw::ApplicationHandle& app) {
  auto state = app.get_managed_state<AppState>();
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
