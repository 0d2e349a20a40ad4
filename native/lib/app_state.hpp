#pragma once
// The native application state, registered once in set-up and owned by the framework.
#include <filesystem>
#include <memory>

#include "framework/app.hpp"
#include "lib/config.hpp"
#include "lib/connection_status.hpp"
#include "lib/task_pool.hpp"

namespace velk {

struct ServerClient;

struct AppState {
  std::filesystem::path config_path;  // set once, read without a lock
  rt::Guarded<std::shared_ptr<ServerClient>> server_client;  // taken first when two are held
  rt::Guarded<AppConfig> app_config;
  rt::Guarded<ConnectionStatus> connection_status;
  rt::Guarded<fw::ApplicationHandle> app_handle;  // nothing reads it
};

}  // namespace velk
