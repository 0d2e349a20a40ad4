// get_app_config and save_app_config: the pages' view of config.json.
#include <cerrno>
#include <sys/stat.h>

#include "lib/app_state.hpp"
#include "lib/commands.hpp"
#include "lib/log.hpp"

namespace velk {
namespace {

using log::Level;

std::shared_ptr<AppState> state_of(const ApplicationHandle& app, std::string_view command, const Responder& reply) {
  auto state = app.get_managed_state<AppState>();
  if (!state) reply.reject(fmt::format("state not managed for command `{}`", command));
  return state;
}

// What the blocking pool hands back (it needs a value that can be default-built).
struct Outcome {
  bool ok = false;
  std::string text;  // compact JSON, pretty JSON or error text
  SaveStep step = SaveStep::Write;
  AppConfig saved;

  static Outcome success(std::string text, AppConfig saved = {}) { return {true, std::move(text), SaveStep::Write, std::move(saved)}; }
  static Outcome failure(std::string text, SaveStep step = SaveStep::Write) { return {false, std::move(text), step, {}}; }
};

// The file as it stands: the defaults only when there is no file at all.
Outcome read_answer(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Outcome::success(app_config_to_json(default_app_config()));
    return Outcome::failure(io_error_text(errno));
  }
  auto text = read_text_file(path);
  if (!text) return Outcome::failure(text.error());
  auto parsed = parse_app_config(*text);
  if (!parsed) return Outcome::failure(parsed.error());
  return Outcome::success(app_config_to_json(*parsed));
}

std::optional<bool> silent_update_in_file(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) return std::nullopt;
  auto parsed = parse_app_config(*text);
  return parsed ? parsed->silent_update : std::nullopt;
}

// The tasks are plain coroutine functions: their arguments live in the frame, which a
// capturing coroutine lambda would not guarantee. The blocking jobs capture only a pointer into
// that frame: g++ 12 destroys non-trivial captures of a job handed to run_blocking twice.
rt::Task<void> get_app_config_task(std::filesystem::path path, Responder reply) {
  Outcome out;
  Outcome* slot = &out;
  const std::filesystem::path* where = &path;
  co_await rt::run_blocking([slot, where] {
    *slot = read_answer(*where);
    return true;
  });
  if (out.ok) reply.resolve_json_text(out.text);
  else reply.reject(out.text);
}

rt::Task<void> save_app_config_task(std::shared_ptr<AppState> state, AppConfig next, Responder reply) {
  // The copy's lock is held across the write, so writes and copy updates keep one order.
  auto guard = co_await state->app_config.mutex.lock();
  Outcome out;
  Outcome* slot = &out;
  const AppState* st = state.get();
  AppConfig* record = &next;
  co_await rt::run_blocking([slot, st, record] {
    const auto& path = st->config_path;
    if (!record->silent_update) record->silent_update = silent_update_in_file(path);
    auto pretty = app_config_to_pretty_json(*record);
    if (!pretty) *slot = Outcome::failure(pretty.error(), SaveStep::Serialize);
    else if (auto failure = save_config_file_steps(path, *record)) *slot = Outcome::failure(failure->text, failure->step);
    else *slot = Outcome::success(*pretty, *record);
    return true;
  });
  if (!out.ok) {
    guard.release();
    const char* what = out.step == SaveStep::Serialize      ? "[App] Failed to serialize config: {}"
                       : out.step == SaveStep::CreateFolder ? "[App] Failed to create config directory: {}"
                                                            : "[App] Failed to write config file: {}";
    VELK_LOG(Level::Warn, log::kLib, fmt::format(fmt::runtime(what), log::escape_controls(out.text)));
    reply.reject(out.text);
    co_return;
  }
  state->app_config.value = out.saved;
  guard.release();
  VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Config saved successfully: {}", log::escape_each_line(out.text)));
  if (!out.saved.server_url)
    VELK_LOG(Level::Warn, log::kLib,
             "[App] save_app_config received a null server_url — check the client payload keys (the native "
             "side binds command arguments by camelCase keys: serverUrl, dbPath, attachmentsPath, logsDir)");
  reply.resolve(nullptr);
}

}  // namespace

void cmd_get_app_config(const ApplicationHandle& app, const Json&, const Responder& reply) {
  auto state = state_of(app, "get_app_config", reply);
  if (!state) return;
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

  AppConfig next{*server_url, *db_path, *attachments_path, *logs_dir, *silent_update};
  rt::spawn_async([state, next, reply] { return save_app_config_task(state, next, reply); });
}

}  // namespace velk
