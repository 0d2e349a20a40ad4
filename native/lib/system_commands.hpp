#pragma once
// The commands about the process and the machine: log_message, restart_app, get_local_ip and
// get_server_port.
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_args.hpp"

namespace velk {

void cmd_log_message(const ApplicationHandle&, const Json&, const Responder&);
void cmd_restart_app(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_local_ip(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_server_port(const ApplicationHandle&, const Json&, const Responder&);

// get_local_ip's first step, split out for tests: the interfaces of the default routes in a
// /proc/net/route text, in table order.
std::vector<std::string> default_route_interfaces(std::string_view proc_net_route);

}  // namespace velk
