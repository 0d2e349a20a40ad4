#include "updater/launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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

// The started program sees its open installer here: exec by this path runs that very file (a
// script's interpreter opens it again through the same descriptor).
constexpr int kInstallerFd = 3;
constexpr const char* kInstallerFdPath = "/proc/self/fd/3";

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
  const char* program = plan.program.c_str();
  int src = -1;
  if (plan.fd >= 0) {
    // Above the slot it is moved to, so the move always clears close-on-exec.
    src = ::fcntl(plan.fd, F_DUPFD_CLOEXEC, kInstallerFd + 1);
    if (src < 0) {
      int err = errno;
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attr);
      return fail(std::strerror(err));
    }
    posix_spawn_file_actions_adddup2(&actions, src, kInstallerFd);
    program = kInstallerFdPath;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, plan.fd >= 0 ? kInstallerFd + 1 : 3);
  pid_t pid;
  int err = ::posix_spawn(&pid, program, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (src >= 0) ::close(src);
  if (err != 0) return fail(std::strerror(err));
  return {};
}

Result<void> spawn_after_exit(const LaunchPlan& plan) {
  bool by_fd = plan.fd >= 0;
  if (by_fd) {
    struct stat st {};
    if (::fstat(plan.fd, &st) != 0) return fail(std::strerror(errno));
    if (!(st.st_mode & S_IXUSR)) return fail(std::strerror(EACCES));
  } else if (::access(plan.program.c_str(), X_OK) != 0) {
    return fail(std::strerror(errno));
  }
  std::vector<std::string> keep;
  auto argv = argv_of(plan, keep);
  const char* program = by_fd ? kInstallerFdPath : plan.program.c_str();
  int installer_fd = plan.fd;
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
    if (installer_fd >= 0) {
      // The installer to slot 3 (open across exec), the pipe to 4, nothing else.
      if (rd == kInstallerFd) rd = ::fcntl(rd, F_DUPFD_CLOEXEC, kInstallerFd + 1);
      if (installer_fd != kInstallerFd) ::dup2(installer_fd, kInstallerFd);
      ::fcntl(kInstallerFd, F_SETFD, 0);
      if (rd != kInstallerFd + 1) rd = ::dup3(rd, kInstallerFd + 1, O_CLOEXEC) < 0 ? -1 : kInstallerFd + 1;
      ::close_range(unsigned(kInstallerFd + 2), ~0U, 0);
    } else {
      if (rd > 3) ::close_range(3, unsigned(rd - 1), 0);
      ::close_range(unsigned(rd + 1), ~0U, 0);
    }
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
