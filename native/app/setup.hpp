#pragma once
// The set-up step: runs once on the main thread when the window "main" exists, before any
// page command is served.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "lib/config.hpp"

namespace velk {

using StartConnection = std::function<void(const fw::ApplicationHandle&, std::string url)>;

// Focuses the window, settles config.json (creating it when missing, adding silent_update to
// a valid file that lacks it, never touching an unreadable or corrupt one), registers AppState
// and then starts the start-up connection when an address is configured.
void setup_app(const fw::ApplicationHandle& app, std::optional<AppConfig> early,
               const std::filesystem::path& config_path, const StartConnection& start);

// The step the start-up routine installs: config_file_path() and the real connection task.
void setup_app(const fw::ApplicationHandle& app, std::optional<AppConfig> early);

}  // namespace velk
