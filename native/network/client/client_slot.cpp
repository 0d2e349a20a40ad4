// The client slot and its generations: putting a client in place and storing statuses that a
// newer connection has not made stale.
#include <mutex>

#include "lib/app_state.hpp"
#include "network/client/link.hpp"
#include "network/client/server_client.hpp"

namespace velk {

std::shared_ptr<ConnectionControl> connection_control(const fw::ApplicationHandle& app) {
  static std::mutex m;
  if (!app.valid()) return std::make_shared<ConnectionControl>();
  std::lock_guard l(m);
  auto c = app.get_managed_state<ConnectionControl>();
  if (!c) {
    c = std::make_shared<ConnectionControl>();
    app.manage(c);
  }
  return c;
}

rt::Task<Installed> install_client(const fw::ApplicationHandle& app, AppState& state, const std::uint64_t& generation,
                                   ClientPtr& client) {
  auto control = connection_control(app);
  // The generation moves only under the status lock, so a store checked under that lock never
  // lands after a newer client's.
  auto status = co_await state.connection_status.mutex.lock();
  if (control->generation.load() != generation) co_return Installed::Superseded;  // the client is let go
  const std::uint64_t mine = control->generation.fetch_add(1) + 1;
  Link& link = *client->link;
  bool ended;
  {
    std::lock_guard l(link.m);
    link.generation = mine;
    link.in_place = true;
    ended = link.ended;
  }
  const std::string url = client->url;
  const bool reconnect = link.start_reconnect_on_close;
  auto previous = std::exchange(state.server_client.value, std::move(client));
  if (previous && previous->link) previous->link->retire();
  if (!ended) {
    state.connection_status.value = ConnectionStatus{.connected = true, .url = url, .error = std::nullopt};
    co_return Installed::Live;
  }
  // Lost between its "auth" reply and now: its read loop found it not yet in place and left the
  // reconnection to us. Its "auth" succeeded, so no earlier error stands.
  state.connection_status.value = ConnectionStatus{.connected = false, .url = url, .error = std::nullopt};
  status.release();
  if (reconnect) start_reconnection(url, app, mine);
  co_return Installed::Ended;
}

rt::Task<Installed> install_connected(const fw::ApplicationHandle& app, const std::uint64_t& generation,
                                      ClientPtr& client) {
  auto state = app.get_managed_state<AppState>();
  if (!state) co_return Installed::Superseded;
  // The slot first, then the status inside it, so a newer set_server_url cannot be overwritten.
  auto slot = co_await state->server_client.mutex.lock();
  co_return co_await install_client(app, *state, generation, client);
}

rt::Task<bool> update_status_for(const fw::ApplicationHandle& app, const std::uint64_t& generation,
                                 const std::function<void(ConnectionStatus&)>& change) {
  auto state = app.get_managed_state<AppState>();
  if (!state) co_return false;
  auto control = connection_control(app);
  auto guard = co_await state->connection_status.mutex.lock();
  if (control->generation.load() != generation) co_return false;
  change(state->connection_status.value);
  co_return true;
}

}  // namespace velk
