#pragma once
// get_app_config and save_app_config: the pages' view of config.json.
#include "lib/command_args.hpp"

namespace velk {

void cmd_get_app_config(const ApplicationHandle&, const Json&, const Responder&);
void cmd_save_app_config(const ApplicationHandle&, const Json&, const Responder&);

}  // namespace velk
