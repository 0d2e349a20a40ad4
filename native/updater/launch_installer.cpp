#include "updater/launch_installer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "lib/command_args.hpp"
#include "lib/env.hpp"
#include "lib/file_io.hpp"
#include "lib/log.hpp"
#include "updater/installer_files.hpp"
#include "updater/sha256.hpp"
#include "updater/updater_commands.hpp"
#include "updater/updater_info.hpp"

namespace velk::updater {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIntegrity = "Installer failed integrity check and was not launched.";

struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// Each start gets a folder of its own in the updates folder, named so that no installer name can
// reach it. The started installer holds the folder locked for as long as it runs (it may still be
// reading its copy, or start itself again from it); a copy no one holds is done with.
constexpr std::string_view kCopyPrefix = ".launch-";

void clear_ended_copies(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!p.filename().string().starts_with(kCopyPrefix)) continue;
    // Only real folders of ours: a link is never followed.
    OpenFile copy{::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    if (copy.fd < 0 || ::fstat(copy.fd, &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (::flock(copy.fd, LOCK_EX | LOCK_NB) != 0) continue;
    std::error_code rm_ec;
    fs::remove_all(p, rm_ec);
  }
}

bool write_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= std::size_t(n);
  }
  return true;
}

// The installer copied through its open descriptor into a fresh folder that only this user can
// write, then checked again from the copy's own descriptor: the copy is what starts, by its path.
// `held` gets the folder's descriptor, locked, for the installer to keep while it runs.
Result<fs::path> private_copy(const fs::path& folder, const std::string& name, int source, std::string_view expected,
                              std::string_view start_error, OpenFile& held) {
  auto failed = [&](int err) { return fail(std::string(start_error) + std::strerror(err)); };
  std::string tmpl = (folder / (std::string(kCopyPrefix) + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return failed(errno);
  struct Discard {
    fs::path path;
    bool keep = false;
    ~Discard() {
      std::error_code ec;
      if (!keep) fs::remove_all(path, ec);
    }
  } own{tmpl};

  OpenFile dir{::open(own.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0) return failed(errno);
  struct stat st {};
  if (::fstat(dir.fd, &st) != 0) return failed(errno);
  if (st.st_uid != ::geteuid()) return failed(EPERM);
  if (::fchmod(dir.fd, 0700) != 0) return failed(errno);
  if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) return failed(errno);

  OpenFile out{::openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)};
  if (out.fd < 0 || ::fchmod(out.fd, 0700) != 0) return failed(errno);
  std::vector<char> buf(1 << 20);
  for (off_t at = 0;;) {
    ssize_t n = ::pread(source, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string("Could not read file: ") + std::strerror(errno));
    if (n == 0) break;
    if (!write_all(out.fd, buf.data(), std::size_t(n))) return failed(errno ? errno : EIO);
    at += n;
  }
  // Closed before anything starts it: an executable still open for writing cannot be started.
  int written = out.fd;
  out.fd = -1;
  if (::close(written) != 0) return failed(errno);

  OpenFile copy{::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (copy.fd < 0) return failed(errno);
  if (::fstat(copy.fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return failed(EPERM);
  auto actual = sha256_fd_hex(copy.fd);
  if (!actual) return fail(actual.error());
  if (!digest_matches(actual.value(), expected)) return fail(kIntegrity);
  own.keep = true;
  held.fd = std::exchange(dir.fd, -1);
  return own.path / name;
}

}  // namespace

Result<void> launch_installer_in(const fs::path& dir, const std::string& installer_path, LaunchMode mode,
                                 const LaunchHooks& hooks) {
  // Containment on resolved paths: ".." and links are followed before the comparison.
  std::error_code ec;
  fs::path folder = fs::canonical(dir, ec);
  if (ec) return fail("Could not create updates dir: " + ec.message());
  fs::path installer = installer_path.empty() ? fs::path() : fs::weakly_canonical(installer_path, ec);
  if (ec || installer.parent_path() != folder) return fail("Installer path is outside the updates directory");

  std::string name = installer.filename().string();
  if (name.empty() || !env::valid_utf8(name)) return fail("Invalid installer path");
  if (auto ok = validate_installer_file_name(name); !ok) return fail(ok.error());
  // The download's own working files are never installers.
  if (ends_with(name, kPartSuffix) || ends_with(name, kDigestSuffix))
    return fail("Rejected unsafe installer file name: " + name);

  auto type = fs::symlink_status(installer, ec).type();
  if (type == fs::file_type::not_found || ec) return fail("Installer file not found — it may have been cleaned up");
  if (type != fs::file_type::regular) return fail("Invalid installer path");
  OpenFile file{::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) return fail(std::string("Could not read file: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("Invalid installer path");

  // Fail closed: without a recorded digest nothing is started.
  fs::path digest_file = folder / (name + std::string(kDigestSuffix));
  if (fs::symlink_status(digest_file, ec).type() != fs::file_type::regular) return fail(kIntegrity);
  auto expected = read_text_file(digest_file);
  if (!expected || trim_ascii_space(expected.value()).empty()) return fail(kIntegrity);

  bool silent = mode == LaunchMode::Silent;
  const char* start_error = silent ? "Could not launch silent installer: " : "Could not launch installer: ";
  clear_ended_copies(folder);
  OpenFile held;
  auto program = private_copy(folder, name, file.fd, expected.value(), start_error, held);
  if (!program) return fail(program.error());

  log::write(log::Level::Info, log::kUpdater,
             fmt::format("[updater] Launching installer {} (mode: {})", name, silent ? "silent" : "gui"));

  LaunchPlan plan = plan_launch(mode, program.value());
  plan.hold_fd = held.fd;
  Result<void> started = hooks.launch ? hooks.launch(plan) : silent ? spawn_after_exit(plan) : spawn_now(plan);
  if (!started) {
    std::error_code rm_ec;
    fs::remove_all(program.value().parent_path(), rm_ec);
    return fail(start_error + started.error());
  }
  if (!silent) std::this_thread::sleep_for(hooks.interactive_delay);
  hooks.exit(0);
  return {};
}

void clear_ended_launches(const fs::path& local_app_folder) {
  // Nothing there is no failure; nothing is created.
  auto folder = private_updates_folder(local_app_folder / "updates");
  if (folder) clear_ended_copies(folder.value());
}

}  // namespace velk::updater

namespace velk {

void cmd_launch_installer(const ApplicationHandle& app, const Json& args, const Responder& reply) {
  constexpr std::string_view kCmd = "launch_installer";
  auto path = arg_text(args, kCmd, "installerPath");
  if (!path) return reply.reject(path.error());
  auto silent = arg_opt_bool(args, kCmd, "silent");
  if (!silent) return reply.reject(silent.error());

  auto dir = updater::updates_dir(app);
  if (!dir) return reply.reject(dir.error());
  bool quiet = silent.value() ? *silent.value() : configured_silent_update(app);
  auto hooks = updater::launch_hooks();
  if (!hooks.exit) hooks.exit = [app](int code) { app.exit(code); };
  auto launched = updater::launch_installer_in(dir.value(), path.value(),
                                               quiet ? updater::LaunchMode::Silent : updater::LaunchMode::Interactive,
                                               hooks);
  if (!launched) return reply.reject(launched.error());
  reply.resolve(nullptr);
}

}  // namespace velk
