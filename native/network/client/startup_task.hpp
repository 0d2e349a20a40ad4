#pragma once
// The start-up connection task: started by set-up when the configuration names a server.
#include <string>

#include "framework/app.hpp"

namespace velk {

// Starts the task on the task pool and returns at once.
void start_startup_connection(const fw::ApplicationHandle& app, std::string url);

}  // namespace velk
