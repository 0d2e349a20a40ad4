/*
 * Fetches an installer into the updates folder on request and hands back its path only once its
 * SHA-256 matches the expected one. The command checks its arguments and spawns a task, which
 * waits its turn for the target path and then runs the blocking work on a thread of its own. That
 * work reuses a matching copy already on disk, or downloads to a part file, compares digests,
 * renames and records the digest. Shared between requests are the table of per-path locks and the
 * default timeout.
 */
#include "updater/download_update.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "lib/blocking.hpp"
#include "lib/command_args.hpp"
#include "lib/log.hpp"
#include "updater/installer_files.hpp"
#include "updater/sha256.hpp"
#include "updater/updater_commands.hpp"

namespace velk::updater {
namespace {

namespace fs = std::filesystem;

void info(std::string message) { log::write(log::Level::Info, log::kUpdater, message); }
void warn(std::string message) { log::write(log::Level::Warn, log::kUpdater, message); }

// Records the verified installer's digest beside it. Without the record the launch refuses the
// installer, so a failed write takes the installer away rather than leave one that looks ready.
Result<void> record_digest(const fs::path& dir, const fs::path& installer, const DownloadRequest& req) {
  // A record that already holds this digest is left alone, so reusing a cached installer normally
  // writes nothing.
  if (digest_file_holds(dir, req.file_name, req.expected_sha256)) return {};
  auto written = write_expected_sha256(dir, req.file_name, req.expected_sha256);
  if (written) return {};
  // The outcome of the removal is ignored, because the caller needs to hear about the failed write
  // that led to it.
  std::error_code ec;
  fs::remove(installer, ec);
  return fail("Could not record installer digest: " + written.error());
}

// Steps 4 to 16 once the name and address have passed.
Result<fs::path> download_checked(const fs::path& dir, const DownloadRequest& req, const ProgressSink& progress,
                                  std::chrono::milliseconds timeout) {
  fs::path installer = dir / req.file_name;
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link shows up as a link and not as the file it
  // points to.
  auto type = fs::symlink_status(installer, ec).type();
  if (type != fs::file_type::not_found && !ec) {
    // Only a plain file of ours is reused; a link is removed like a copy that fails.
    auto cached = type == fs::file_type::regular ? sha256_file_hex(installer) : Result<std::string>(fail("not a file"));
    if (cached && digest_matches(cached.value(), req.expected_sha256)) {
      info("[updater] Reusing cached installer " + req.file_name);
      // The record is checked on reuse as well, since the installer may be present while its
      // record is missing or holds another digest.
      if (auto recorded = record_digest(dir, installer, req); !recorded) return fail(recorded.error());
      return installer;
    }
    warn("[updater] Cached copy failed verification, re-downloading");
    fs::remove(installer, ec);
  }
  // Tested only after the cache, so a matching copy on disk is returned whatever size was
  // announced. Zero passes and means the size is unknown.
  if (req.expected_size > kMaxInstallerSize) return fail("Installer size looks invalid, refusing download");
  info(fmt::format("[updater] Downloading {} from {}", req.file_name, log::escape_controls(req.download_url)));

  // The part file lies in the same folder as the installer, so the final step is a rename and not
  // a copy, and unchecked bytes never carry the installer's name.
  fs::path part = dir / (req.file_name + std::string(kPartSuffix));
  FetchOptions options;
  options.timeout = timeout;
  options.expected_size = req.expected_size;
  // Never more than announced, and never more than the size limit.
  options.limit = req.expected_size > 0 ? req.expected_size : kMaxInstallerSize;
  auto fetched = fetch_to_file(req.download_url, part, options, [&](std::uint64_t done, std::uint64_t total) {
    progress(req.file_name, done, total);
  });
  if (!fetched) return fail(fetched.error());

  // The digest comes with the fetch result, so the part file is not read a second time. On a
  // mismatch it is deleted before the failure is returned.
  if (!digest_matches(fetched->sha256, req.expected_sha256)) {
    fs::remove(part, ec);
    warn("[updater] SHA-256 mismatch for " + req.file_name);
    return fail("Downloaded installer failed integrity check (SHA-256 mismatch). Deleted.");
  }
  fs::rename(part, installer, ec);
  if (ec) return fail("Could not finalize download: " + ec.message());
  // Recording follows the rename because record_digest removes the file under its final name if
  // the write fails.
  if (auto recorded = record_digest(dir, installer, req); !recorded) return fail(recorded.error());
  info(fmt::format("[updater] Downloaded + verified {} ({} bytes)", req.file_name, fetched->downloaded));
  return installer;
}

// Guards the table below. It is held only for the lookup, never during a download.
std::mutex turns_mutex;
// One lock per installer path, held weakly: it lives as long as some task is using or awaiting it,
// and the table alone does not keep it alive.
std::map<std::string, std::weak_ptr<rt::AsyncMutex>> turns;

std::shared_ptr<rt::AsyncMutex> turn_of(const std::string& key) {
  std::lock_guard l(turns_mutex);
  // A new key and one whose lock has expired both give null here, so both get a fresh lock.
  auto found = turns[key].lock();
  if (!found) {
    found = std::make_shared<rt::AsyncMutex>();
    turns[key] = found;
  }
  return found;
}

// In milliseconds, so 600000 is ten minutes. Atomic because it may be set while a command is
// reading it.
std::atomic<long long> timeout_ms{600000};

}  // namespace

// Does the work on the calling thread and blocks it. It takes no turn, so the caller must make
// sure that nothing else is downloading the same file.
Result<fs::path> download_into(const fs::path& dir, const DownloadRequest& req, const ProgressSink& progress,
                               std::chrono::milliseconds timeout) {
  return download_checked(dir, req, progress, timeout);
}

// Takes its arguments by value because a coroutine can outlive the caller's variables.
rt::Task<Result<fs::path>> download_update_task(fs::path dir, DownloadRequest req, ProgressSink progress,
                                                std::chrono::milliseconds timeout) {
  // A second request for the same path waits here, then finds the finished installer and reuses it
  // if the digests agree. `turn` is declared before `guard`, so the lock outlives the guard that
  // releases it.
  auto turn = turn_of((dir / req.file_name).string());
  auto guard = co_await turn->lock();
  // A download may trickle for minutes: it never holds a thread of the shared blocking pool.
  auto job = [&] { return download_checked(dir, req, progress, timeout); };
  co_return co_await rt::own_thread(job);
}

// Zero or a negative value brings back the ten minutes. A download already started keeps the
// timeout it was given.
void set_download_timeout(std::chrono::milliseconds timeout) {
  timeout_ms = timeout.count() > 0 ? timeout.count() : 600000;
}

namespace {

rt::Task<void> download_command(ApplicationHandle app, DownloadRequest req, Responder reply) {
  auto dir = updates_dir(app);
  if (!dir) co_return reply.reject(dir.error());
  // Holds its own copy of the application handle, as it is called from the download's thread.
  ProgressSink progress = [app](const std::string& name, std::uint64_t done, std::uint64_t total) {
    // Keys in the payload's order: file_name, downloaded, total.
    (void)app.emit_event("UPDATE_DOWNLOAD_PROGRESS",
                         Json{{"file_name", name}, {"downloaded", done}, {"total", total}});
  };
  auto got = co_await download_update_task(dir.value(), std::move(req), std::move(progress),
                                           std::chrono::milliseconds(timeout_ms.load()));
  if (got) reply.resolve(got->string());
  else reply.reject(got.error());
}

}  // namespace
}  // namespace velk::updater

namespace velk {

// Each failed check rejects and returns at once, so a request gets one reply and no task is
// started for it.
void cmd_download_update(const ApplicationHandle& app, const Json& args, const Responder& reply) {
  constexpr std::string_view kCmd = "download_update";
  auto name = arg_text(args, kCmd, "fileName");
  if (!name) return reply.reject(name.error());
  auto url = arg_text(args, kCmd, "downloadUrl");
  if (!url) return reply.reject(url.error());
  auto sha = arg_text(args, kCmd, "expectedSha256");
  if (!sha) return reply.reject(sha.error());
  auto size = arg_u64(args, kCmd, "expectedSize");
  if (!size) return reply.reject(size.error());

  // The name is later joined to the updates folder to form the target path, so it has to pass
  // before anything uses it.
  if (auto ok = updater::validate_installer_file_name(name.value()); !ok) return reply.reject(ok.error());
  const std::string& u = url.value();
  if (!u.starts_with("http://") && !u.starts_with("https://")) return reply.reject("Rejected unsafe download URL");

  updater::DownloadRequest req{std::move(name.value()), std::move(url.value()), std::move(sha.value()), size.value()};
  // The closure owns copies of all it needs, since this function returns before the download
  // starts or ends. download_command in turn takes them by value into its own frame.
  rt::spawn_async([app, req = std::move(req), reply]() { return updater::download_command(app, req, reply); });
}

}  // namespace velk
