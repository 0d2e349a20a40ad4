#include "updater/launch_installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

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

}  // namespace

Result<void> launch_installer_in(const fs::path& dir, const std::string& installer_path, LaunchMode mode,
                                 const LaunchHooks& hooks) {
  // Containment on resolved paths: ".." and links are followed before the comparison, and the
  // path that passed is the one started.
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
  // The file checked is the file started: opened once, hashed and started through this
  // descriptor, whatever takes its name in the meantime (the silent start comes after the exit).
  OpenFile file{::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) return fail(std::string("Could not read file: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("Invalid installer path");

  // Fail closed: without a recorded digest nothing is started.
  fs::path digest_file = folder / (name + std::string(kDigestSuffix));
  if (fs::symlink_status(digest_file, ec).type() != fs::file_type::regular) return fail(kIntegrity);
  auto expected = read_text_file(digest_file);
  if (!expected || trim_ascii_space(expected.value()).empty()) return fail(kIntegrity);
  auto actual = sha256_fd_hex(file.fd);
  if (!actual) return fail(actual.error());
  if (!digest_matches(actual.value(), expected.value())) return fail(kIntegrity);

  bool silent = mode == LaunchMode::Silent;
  log::write(log::Level::Info, log::kUpdater,
             fmt::format("[updater] Launching installer {} (mode: {})", name, silent ? "silent" : "gui"));

  // A downloaded file carries no execute bit; the verified one gets it for its owner.
  if (!(st.st_mode & S_IXUSR)) ::fchmod(file.fd, (st.st_mode & 07777) | S_IXUSR);

  LaunchPlan plan = plan_launch(mode, installer);
  plan.fd = file.fd;
  Result<void> started = hooks.launch ? hooks.launch(plan) : silent ? spawn_after_exit(plan) : spawn_now(plan);
  if (!started)
    return fail((silent ? "Could not launch silent installer: " : "Could not launch installer: ") + started.error());
  if (!silent) std::this_thread::sleep_for(hooks.interactive_delay);
  hooks.exit(0);
  return {};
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
