#pragma once
// get_updater_info: the running version and platform, and the configured install mode.
#include <filesystem>

#include "framework/app.hpp"

namespace velk {

// The platform the binary is built for.
#ifdef _WIN32
inline constexpr const char* kPlatform = "win32";
#else
inline constexpr const char* kPlatform = "linux";
#endif

// True only when config.json at `config_path` parses and holds silent_update true.
bool configured_silent_update_at(const std::filesystem::path& config_path);
// The same, for the registered AppState's config_path; false when none is registered.
bool configured_silent_update(const fw::ApplicationHandle& app);

// UpdaterInfo {version, platform, silentUpdate}.
nlohmann::ordered_json updater_info(const fw::ApplicationHandle& app);

}  // namespace velk
