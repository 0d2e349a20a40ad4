#pragma once
// launch_installer: a verified installer of the updates folder started, then the application ends.
#include <filesystem>
#include <string>

#include "updater/launcher.hpp"

namespace velk::updater {

// Every check in order against `dir` (the updates folder), then the start and the exit through
// `hooks`; the first failing step's text, with nothing started.
Result<void> launch_installer_in(const std::filesystem::path& dir, const std::string& installer_path, LaunchMode mode,
                                 const LaunchHooks& hooks);

// At start-up: removes the private copies of earlier launches whose installers have ended, from
// an updates folder that passes the launch's own check; nothing is created.
void clear_ended_launches(const std::filesystem::path& local_app_folder);

}  // namespace velk::updater
