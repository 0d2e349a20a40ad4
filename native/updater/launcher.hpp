#pragma once
// Starting a verified installer: an argument list, never a shell, in a session of its own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/result.hpp"

namespace velk::updater {

enum class LaunchMode { Interactive, Silent };

struct LaunchPlan {
  LaunchMode mode = LaunchMode::Interactive;
  // The checked copy of the installer, in a folder only this user can write: a real path, so a
  // script installer can start itself again or find what lies beside it.
  std::filesystem::path program;
  std::vector<std::string> args;  // argv, the program first
  // The copy's folder, locked: the installer keeps it open while it runs (as descriptor 3 when
  // started at once; the silent waiter passes it on at its own number), so a later start knows
  // when the copy is done with. -1: none.
  int hold_fd = -1;
};

// The silent installer's switches: install without questions, as an update, then restart.
std::vector<std::string> silent_switches();
LaunchPlan plan_launch(LaunchMode mode, const std::filesystem::path& installer);

// Starts the installer now and does not wait for it; the error is the system's reason.
Result<void> spawn_now(const LaunchPlan& plan);
// Starts a small waiter in its own session that runs the installer once this process has ended
// (its parent changes); the error is the system's reason.
Result<void> spawn_after_exit(const LaunchPlan& plan);

// What launch_installer starts processes and ends the application with; tests put in their own.
struct LaunchHooks {
  std::function<Result<void>(const LaunchPlan&)> launch;  // empty: spawn_now / spawn_after_exit
  std::function<void(int)> exit;                          // empty: the application's exit
  std::chrono::milliseconds interactive_delay{500};
};
void set_launch_hooks(LaunchHooks hooks);  // default-constructed restores the real ones
LaunchHooks launch_hooks();

}  // namespace velk::updater
