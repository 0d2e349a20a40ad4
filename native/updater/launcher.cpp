#include "updater/launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace velk::updater {
namespace {

std::mutex hooks_mutex;
LaunchHooks hooks;

std::vector<char*> argv_of(const LaunchPlan& plan, std::vector<std::string>& keep) {
  keep = plan.args;
  std::vector<char*> argv;
  for (auto& a : keep) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::vector<std::string> silent_switches() { return {"/S", "/UPDATE", "/R"}; }

LaunchPlan plan_launch(LaunchMode mode, const std::filesystem::path& installer) {
  LaunchPlan plan{mode, installer, {installer.string()}};
  if (mode == LaunchMode::Silent)
    for (auto& s : silent_switches()) plan.args.push_back(s);
  return plan;
}

Result<void> spawn_now(const LaunchPlan& plan) {
  std::vector<std::string> keep;
  auto argv = argv_of(plan, keep);
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  if (plan.hold_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.hold_fd, 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, plan.hold_fd >= 0 ? 4 : 3);
  pid_t pid;
  int err = 0;
  // The copy was just written: a child forked meanwhile by another thread may still hold it
  // open for writing until its own exec, which refuses the start for that moment.
  for (int tries = 0; tries < 50; ++tries) {
    err = ::posix_spawn(&pid, plan.program.c_str(), &actions, &attr, argv.data(), environ);
    if (err != ETXTBSY) break;
    struct timespec pause = {0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return fail(std::strerror(err));
  return {};
}

Result<void> spawn_after_exit(const LaunchPlan& plan) {
  if (::access(plan.program.c_str(), X_OK) != 0) return fail(std::strerror(errno));
  std::vector<std::string> keep;
  auto argv = argv_of(plan, keep);
  const char* program = plan.program.c_str();
  const int hold = plan.hold_fd;
  // The waiter learns that this process has ended when the pipe's last write end closes with
  // it; the write end is never inherited by a started program.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return fail(std::strerror(err));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent has other threads.
    ::setsid();
    int rd = pipe_fds[0];
    ::close(pipe_fds[1]);
    // Only the pipe and the held folder stay open; the folder passes on to the installer.
    int low = hold >= 0 && hold < rd ? hold : rd;
    int high = hold >= 0 && hold > rd ? hold : rd;
    if (low > 3) ::close_range(3, unsigned(low - 1), 0);
    if (high > low + 1) ::close_range(unsigned(low + 1), unsigned(high - 1), 0);
    ::close_range(unsigned(high + 1), ~0U, 0);
    if (hold >= 0) ::fcntl(hold, F_SETFD, 0);
    char byte;
    for (;;) {
      ssize_t n = ::read(rd, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(rd);
    // The pipe closes as the parent ends; its children are handed on right after.
    struct timespec pause = {0, 10 * 1000 * 1000};
    while (::getppid() == parent) ::nanosleep(&pause, nullptr);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  // pipe_fds[1] stays open for the rest of this process's life on purpose.
  return {};
}

void set_launch_hooks(LaunchHooks h) {
  std::lock_guard l(hooks_mutex);
  hooks = std::move(h);
}

LaunchHooks launch_hooks() {
  std::lock_guard l(hooks_mutex);
  return hooks;
}

}  // namespace velk::updater
