#pragma once
// The native command table: the one entry through which the pages reach the native half.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace velk {

using fw::ApplicationHandle;
using fw::Json;
using fw::Responder;

using CommandFn = void (*)(const ApplicationHandle&, const Json& args, const Responder&);

struct CommandEntry {
  std::string_view name;
  CommandFn run;
};

// The thirteen commands, by exact, case-sensitive name.
std::span<const CommandEntry> command_table();

// The handler of every page call; false for a name it does not know.
bool dispatch_command(const ApplicationHandle& app, const std::string& name, const Json& args,
                      Responder reply);

// Argument readers. Each fails with
// "invalid args `<key>` for command `<command>`: <detail>".
Result<std::string> arg_text(const Json& args, std::string_view command, std::string_view key);
Result<std::optional<std::string>> arg_opt_text(const Json& args, std::string_view command,
                                                std::string_view key);
Result<std::optional<bool>> arg_opt_bool(const Json& args, std::string_view command, std::string_view key);
Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key);

// The commands (each defined beside the code it belongs to).
void cmd_log_message(const ApplicationHandle&, const Json&, const Responder&);
void cmd_restart_app(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_local_ip(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_server_port(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_file_url(const ApplicationHandle&, const Json&, const Responder&);
void cmd_read_file_bytes(const ApplicationHandle&, const Json&, const Responder&);
void cmd_download_update(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_updater_info(const ApplicationHandle&, const Json&, const Responder&);
void cmd_launch_installer(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_app_config(const ApplicationHandle&, const Json&, const Responder&);
void cmd_save_app_config(const ApplicationHandle&, const Json&, const Responder&);
void cmd_set_server_url(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_server_connection_status(const ApplicationHandle&, const Json&, const Responder&);

// get_local_ip's first step, split out for tests: the interfaces of the default routes in a
// /proc/net/route text, in table order.
std::vector<std::string> default_route_interfaces(std::string_view proc_net_route);

}  // namespace velk
