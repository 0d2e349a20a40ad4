/*
 * Declares the updater's command handlers, which share one signature: the application, the JSON
 * arguments and the responder for the answer.
 */
#pragma once
// The updater's native commands.
#include "lib/command_args.hpp"

namespace velk {

void cmd_download_update(const ApplicationHandle&, const Json&, const Responder&);
void cmd_get_updater_info(const ApplicationHandle&, const Json&, const Responder&);
void cmd_launch_installer(const ApplicationHandle&, const Json&, const Responder&);

}  // namespace velk
