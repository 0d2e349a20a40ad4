#pragma once
// The native commands of the server connection.
#include "lib/command_args.hpp"

namespace velk {

void cmd_set_server_url(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_file_url(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_server_connection_status(const ApplicationHandle&, const Json&, const Responder&);

}  // namespace velk
