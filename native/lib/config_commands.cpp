/*
 * Answers the pages' requests to read and to save the configuration file. Each command validates
 * on the calling side, then spawns a coroutine that does the file work on the blocking pool and
 * answers through its own copy of the responder. A save also replaces the copy held in the
 * application state, but only after the write succeeded, and holds that copy's lock from before
 * the file is read until the copy is replaced.
 */
#include "lib/config_commands.hpp"

#include "lib/app_state.hpp"
#include "lib/blocking.hpp"
#include "lib/config_file.hpp"
#include "lib/log.hpp"

namespace velk {
namespace {

using log::Level;

// On null the call has already been rejected, so callers just return without answering again.
std::shared_ptr<AppState> state_of(const ApplicationHandle& app, std::string_view command, const Responder& reply) {
  auto state = app.get_managed_state<AppState>();
  if (!state) reply.reject(fmt::format("state not managed for command `{}`", command));
  return state;
}

// The file as it stands: the defaults only when there is no file at all.
Result<std::string> read_answer(const std::filesystem::path& path) {
  ConfigFile file = read_config_file(path);
  if (file.failed()) return fail(file.error);
  return app_config_to_json(file.parsed() ? file.config : default_app_config());
}

// A record written to the file, with its pretty form for the log.
struct Saved {
  AppConfig config;
  std::string pretty;
};

// silent_update left out by the page keeps what the file holds.
Result<Saved> save_answer(const std::filesystem::path& path, AppConfig next, SaveStep& failed_step) {
  // With true in the file and no value from the page, true is written again. If the file is absent
  // or does not parse, the field stays empty and is written as null.
  if (!next.silent_update) {
    ConfigFile file = read_config_file(path);
    if (file.parsed()) next.silent_update = file.config.silent_update;
  }
  auto pretty = app_config_to_pretty_json(next);
  if (!pretty) {
    failed_step = SaveStep::Serialize;
    return fail(pretty.error());
  }
  // A returned value means failure here; an empty one means that the file was written. The failed
  // step goes out through the reference because the Result carries only the text.
  if (auto failure = save_config_file_steps(path, next)) {
    failed_step = failure->step;
    return fail(failure->text);
  }
  return Saved{std::move(next), std::move(*pretty)};
}

// Plain coroutine functions: their arguments live in the frame, which a capturing coroutine
// lambda would not guarantee.
rt::Task<void> get_app_config_task(std::filesystem::path path, Responder reply) {
  // Capturing `path` by reference is sound because it lives in this coroutine's frame, which stays
  // suspended until the job has finished.
  auto job = [&path] { return read_answer(path); };
  auto answer = co_await rt::blocking(job);
  if (answer) reply.resolve_json_text(*answer);
  else reply.reject(answer.error());
}

rt::Task<void> save_app_config_task(std::shared_ptr<AppState> state, AppConfig next, Responder reply) {
  // The copy's lock is held across the write, so writes and copy updates keep one order.
  auto guard = co_await state->app_config.mutex.lock();
  SaveStep step = SaveStep::Write;
  // The job runs on another thread but refers to this frame's `next` and `step`; the frame is
  // suspended meanwhile, so the two never use them at the same time.
  auto job = [&] { return save_answer(state->config_path, next, step); };
  auto saved = co_await rt::blocking(job);
  if (!saved) {
    // Released before logging and answering, so that other saves do not wait for either. The copy
    // in the state keeps its former value.
    guard.release();
    log_save_failure({step, saved.error()});
    reply.reject(saved.error());
    co_return;
  }
  state->app_config.value = saved->config;
  guard.release();
  VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Config saved successfully: {}", log::escape_each_line(saved->pretty)));
  if (!saved->config.server_url)
    VELK_LOG(Level::Warn, log::kLib,
             "[App] save_app_config received a null server_url — check the client payload keys (the native "
             "side binds command arguments by camelCase keys: serverUrl, dbPath, attachmentsPath, logsDir)");
  reply.resolve(nullptr);
}

}  // namespace

void cmd_get_app_config(const ApplicationHandle& app, const Json&, const Responder& reply) {
  auto state = state_of(app, "get_app_config", reply);
  if (!state) return;
  // The path and the responder are copied, since the task may still run after this function has
  // returned.
  rt::spawn_async([path = state->config_path, reply] { return get_app_config_task(path, reply); });
}

void cmd_save_app_config(const ApplicationHandle& app, const Json& args, const Responder& reply) {
  constexpr std::string_view kName = "save_app_config";
  auto server_url = arg_opt_text(args, kName, "serverUrl");
  if (!server_url) return reply.reject(server_url.error());
  auto db_path = arg_opt_text(args, kName, "dbPath");
  if (!db_path) return reply.reject(db_path.error());
  auto attachments_path = arg_opt_text(args, kName, "attachmentsPath");
  if (!attachments_path) return reply.reject(attachments_path.error());
  auto logs_dir = arg_opt_text(args, kName, "logsDir");
  if (!logs_dir) return reply.reject(logs_dir.error());
  auto silent_update = arg_opt_bool(args, kName, "silentUpdate");
  if (!silent_update) return reply.reject(silent_update.error());
  auto state = state_of(app, kName, reply);
  if (!state) return;

  // The values are positional and must follow the member order of AppConfig; four share one type,
  // so a swap would compile. A text key that the page leaves out is saved as null, replacing what
  // the file held.
  AppConfig next{*server_url, *db_path, *attachments_path, *logs_dir, *silent_update};
  rt::spawn_async([state, next, reply] { return save_app_config_task(state, next, reply); });
}

}  // namespace velk
