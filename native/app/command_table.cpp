/*
 * Finds the handler for a page call by its name and runs it. dispatch_command searches the
 * constant table, and its result tells only whether the name was known: a handler that throws
 * still counts as handled, with the error sent through the reply.
 */
#include "app/command_table.hpp"

#include <algorithm>
#include <array>

#include "lib/config_commands.hpp"
#include "lib/file_commands.hpp"
#include "lib/system_commands.hpp"
#include "network/client/client_commands.hpp"
#include "updater/updater_commands.hpp"

namespace velk {
namespace {

// The size is written out: an extra entry fails to compile, but a missing one would leave an empty
// name with a null function, so change both together.
constexpr std::array<CommandEntry, 13> kTable{{
    {"log_message", cmd_log_message},
    {"restart_app", cmd_restart_app},
    {"get_local_ip", cmd_get_local_ip},
    {"get_server_port", cmd_get_server_port},
    {"get_file_url", cmd_get_file_url},
    {"read_file_bytes", cmd_read_file_bytes},
    {"download_update", cmd_download_update},
    {"get_updater_info", cmd_get_updater_info},
    {"launch_installer", cmd_launch_installer},
    {"get_app_config", cmd_get_app_config},
    {"save_app_config", cmd_save_app_config},
    {"set_server_url", cmd_set_server_url},
    {"get_server_connection_status", cmd_get_server_connection_status},
}};

}  // namespace

std::span<const CommandEntry> command_table() { return kTable; }

bool dispatch_command(const ApplicationHandle& app, const std::string& name, const Json& args,
                      Responder reply) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [&](const CommandEntry& e) { return e.name == name; });
  // The reply is left unused here.
  if (it == kTable.end()) return false;
  try {
    it->run(app, args, reply);
  } catch (const std::exception& e) {
    // A command never crashes the process on bad input.
    reply.reject(e.what());
  }
  return true;
}

}  // namespace velk
