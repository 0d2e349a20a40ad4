/*
 * Runs two commands against the shared application state: one connects to a server and saves its
 * address, the other builds an attachment address from the client in place. Each command checks
 * its argument at once, then a spawned coroutine does the work and settles the reply. Both
 * coroutines take the client slot, so a file address asked for during a connection attempt waits
 * until that attempt, its retries and the config save are over.
 */
#include "network/client/client_commands.hpp"

#include "lib/app_state.hpp"
#include "lib/blocking.hpp"
#include "lib/config_file.hpp"
#include "lib/log.hpp"
#include "network/client/server_client.hpp"
#include "network/client/status_events.hpp"

namespace velk {
namespace {

using log::Level;

rt::Task<Result<void>> set_server_url(fw::ApplicationHandle app, std::string url) {
  auto state = app.get_managed_state<AppState>();
  if (!state) co_return fail("application state is not ready");
  // The client slot is held through every attempt, so a second call waits its turn.
  auto slot = co_await state->server_client.mutex.lock();
  // Nothing else can put a client in place while the slot is held: this stays the generation.
  const std::uint64_t generation = connection_control(app)->generation.load();
  const std::optional<std::uint64_t> for_generation = generation;
  std::string given = url;
  // A copy is handed over because the address as given is needed again below, for the status and
  // the config.
  auto client = co_await connect_server(std::move(given), app, true, for_generation);
  if (!client) {
    // A failed attempt leaves any earlier client in the slot and the config unchanged; only the
    // status changes.
    emit_status(app, status_failed(url, client.error()));
    ConnectionStatus failed{.connected = false, .url = url, .error = client.error()};
    co_await store_status(app, std::move(failed));
    co_return fail(fmt::format("Failed to connect to server: {}", client.error()));
  }
  ClientPtr made = std::move(client.value());
  // Must run with the slot held. A client that has already ended is still installed, and its
  // reconnection starts there, so the address is saved in that case too.
  co_await install_client(app, *state, generation, made);

  auto config = co_await state->app_config.mutex.lock();
  AppConfig copy = state->app_config.value;
  copy.server_url = url;
  auto text = app_config_to_pretty_json(copy);
  if (!text) {
    log_save_failure({SaveStep::Serialize, text.error()});
    co_return fail(text.error());
  }
  VELK_LOG(Level::Info, log::kLib, fmt::format("[App] Saving config: {}", log::escape_each_line(*text)));
  // The job borrows the state and the copy, which outlive it because this coroutine waits for it.
  auto job = [&] { return save_config_file_steps(state->config_path, copy); };
  auto saved = co_await rt::blocking(job);
  // Two layers of failure: the outer result covers running the job, the inner value names a save
  // step that failed.
  if (!saved) co_return fail(saved.error());
  if (const auto& failure = *saved) {
    log_save_failure(*failure);
    co_return fail(failure->text);
  }
  // Memory follows the file: a failed save returns earlier and keeps the old config, though the
  // new client stays connected.
  state->app_config.value = std::move(copy);
  co_return Result<void>{};
}

rt::Task<Result<std::string>> get_file_url(fw::ApplicationHandle app, std::string file_name) {
  auto state = app.get_managed_state<AppState>();
  if (!state) co_return fail("Not connected to server");
  std::string url, base;
  {
    auto slot = co_await state->server_client.mutex.lock();
    if (!state->server_client.value) co_return fail("Not connected to server");
    // Copied out so that the slot is free again before the address is built.
    url = state->server_client.value->url;
    base = state->server_client.value->http_base_url;
  }
  // An address kept without a scheme gives no document address.
  if (!has_ws_scheme(url)) co_return fail("Not connected to server");
  co_return fmt::format("{}/attachments/{}", base, encode_path_segments(file_name));
}

}  // namespace

void cmd_set_server_url(const ApplicationHandle& app, const Json& args, const Responder& reply) {
  auto url = arg_text(args, "set_server_url", "url");
  if (!url) return reply.reject(url.error());
  rt::spawn_async([app, reply, url = std::move(url.value())]() -> rt::Task<void> {
    auto r = co_await set_server_url(app, url);
    if (r) reply.resolve(nullptr);
    else reply.reject(r.error());
  });
}

void cmd_get_file_url(const ApplicationHandle& app, const Json& args, const Responder& reply) {
  auto name = arg_text(args, "get_file_url", "fileName");
  if (!name) return reply.reject(name.error());
  rt::spawn_async([app, reply, name = std::move(name.value())]() -> rt::Task<void> {
    auto r = co_await get_file_url(app, name);
    if (r) reply.resolve(*r);
    else reply.reject(r.error());
  });
}

}  // namespace velk
