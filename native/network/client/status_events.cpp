/*
 * Turns connection states into JSON and keeps the latest ConnectionStatus in AppState. Emitting
 * and storing are separate steps: emit_status leaves the stored record alone, and store_status
 * sends no event. The record is written and read under its own awaitable mutex, which is why both
 * happen inside coroutines.
 */
#include "network/client/status_events.hpp"

#include "lib/app_state.hpp"
#include "network/client/client_commands.hpp"

namespace velk {

fw::Json status_connected(const std::string& url) { return {{"connected", true}, {"url", url}}; }
fw::Json status_lost(const std::string& url) { return {{"connected", false}, {"url", url}}; }
fw::Json status_reconnected(const std::string& url) {
  return {{"connected", true}, {"reconnected", true}, {"url", url}};
}
// With error "refused" and next_ms 2000 the text reads "Reconnection failed: refused. Retrying in
// 2000 ms...".
fw::Json status_reconnecting(const std::string& url, const std::string& error, std::uint64_t next_ms) {
  return {{"connected", false},
          {"error", fmt::format("Reconnection failed: {}. Retrying in {} ms...", error, next_ms)},
          {"reconnecting", true},
          {"url", url}};
}
fw::Json status_failed(const std::string& url, const std::string& error) {
  return {{"connected", false}, {"error", error}, {"url", url}};
}

void emit_status(const fw::ApplicationHandle& app, const fw::Json& payload) {
  (void)app.emit_event(kStatusEvent, payload);
}

std::string connection_status_json(const ConnectionStatus& s) {
  // The ordered type keeps insertion order, where plain nlohmann::json would sort error before
  // url. A value that is not set becomes null, so the key is still present.
  nlohmann::ordered_json j;
  j["connected"] = s.connected;
  j["url"] = s.url ? nlohmann::ordered_json(*s.url) : nlohmann::ordered_json(nullptr);
  j["error"] = s.error ? nlohmann::ordered_json(*s.error) : nlohmann::ordered_json(nullptr);
  return j.dump();
}

rt::Task<void> store_status(const fw::ApplicationHandle& app, ConnectionStatus s) {
  auto state = app.get_managed_state<AppState>();
  if (!state) co_return;
  auto guard = co_await state->connection_status.mutex.lock();
  state->connection_status.value = std::move(s);
}

void cmd_get_server_connection_status(const ApplicationHandle& app, const Json&, const Responder& reply) {
  rt::spawn_async([app, reply]() -> rt::Task<void> {
    auto state = app.get_managed_state<AppState>();
    // Without AppState the caller still gets an answer, made from a default record. The guard ends
    // with the inner block, so the lock is released before the JSON is built.
    ConnectionStatus copy;
    if (state) {
      auto guard = co_await state->connection_status.mutex.lock();
      copy = state->connection_status.value;
    }
    reply.resolve_json_text(connection_status_json(copy));  // keys in the record's order
  });
}

}  // namespace velk
