#pragma once
// The native server connection: one live, authenticated WebSocket to the bookkeeping server.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "lib/app_state.hpp"
#include "lib/task_pool.hpp"
#include "network/client/frames.hpp"

namespace velk {

struct RequestQueue;     // unbounded queue to the write loop
struct PendingRequests;  // request id to one-shot reply slot, shared with the read loop
struct Link;             // the socket as seen from outside its loops

struct ServerClient {
  std::string http_base_url;
  std::string url;  // exactly as given to connect_server
  std::shared_ptr<RequestQueue> sender;
  std::shared_ptr<PendingRequests> pending_requests;
  std::shared_ptr<rt::Guarded<bool>> is_connected;
  std::shared_ptr<Link> link;

  ServerClient() = default;
  ServerClient(const ServerClient&) = delete;
  ServerClient& operator=(const ServerClient&) = delete;
  // A client let go closes its socket; its read loop then ends without a trace.
  ~ServerClient();
};

using ClientPtr = std::shared_ptr<ServerClient>;

// Per attempt: opening the socket (resolve, TCP, TLS, upgrade) and the "auth" reply; per
// connection: the closing handshake, from the close frame to the end of TCP.
struct ClientTimeouts {
  std::chrono::milliseconds open{10'000};
  std::chrono::milliseconds auth{10'000};
  std::chrono::milliseconds close{10'000};
  // A peer that stops: no byte of a frame it has begun, or none of our data taken, for this long.
  std::chrono::milliseconds frame{10'000};
  std::chrono::milliseconds write{10'000};
  // A message begun must end within `frame`, plus a second for every this many bytes of its data.
  std::uint64_t message_rate = 32 * 1024;
  // A path that dies silently: TCP keepalive probes after this much quiet, this often, and this
  // many unanswered end the socket. Data of ours left unacknowledged as long ends it too.
  std::chrono::seconds keepalive_idle{15};
  std::chrono::seconds keepalive_interval{5};
  int keepalive_count = 3;
};
ClientTimeouts client_timeouts();
void set_client_timeouts(ClientTimeouts t);  // for tests

// Connects, authenticates, announces and stores the connected status. The attempt works for
// `generation` (by default the one in effect at the call): once a newer client is put in place it
// answers an error, and it never stores a status over the newer one's.
rt::Task<Result<ClientPtr>> connect_server(std::string url, fw::ApplicationHandle app,
                                           bool start_reconnect_on_close,
                                           std::optional<std::uint64_t> generation = std::nullopt);

// Sends one request and waits for its reply; "channel closed" when the connection ends first.
rt::Task<Result<Json>> send_command(ServerClient& client, std::string command, Json params);

// One live connection at a time: every client put into the slot gets the next generation;
// stale start-up and reconnection tasks see a newer generation and stand down.
struct ConnectionControl {
  std::atomic<std::uint64_t> generation{0};
};
std::shared_ptr<ConnectionControl> connection_control(const fw::ApplicationHandle& app);

enum class Installed {
  Superseded,  // a newer client came first; this one was let go
  Live,        // in place and stored as connected
  Ended,       // in place, but its socket had already ended: stored as lost, reconnection started
};

// Puts a client made for `generation` into the slot, whose lock the caller holds, under a new
// generation, and stores the truth about it. The previous client is let go and so closed.
// Arguments are lvalues so no temporary sits in the caller's co_await (g++ 12 destroys those twice).
rt::Task<Installed> install_client(const fw::ApplicationHandle& app, AppState& state, const std::uint64_t& generation,
                                   ClientPtr& client);

// For the start-up and reconnection tasks: takes the client slot, then install_client.
rt::Task<Installed> install_connected(const fw::ApplicationHandle& app, const std::uint64_t& generation,
                                      ClientPtr& client);

// Changes the stored status unless a client newer than `generation` is in place (skipped, like
// every store, when AppState is not registered). True when it was changed.
rt::Task<bool> update_status_for(const fw::ApplicationHandle& app, const std::uint64_t& generation,
                                 const std::function<void(ConnectionStatus&)>& change);

// Starts the reconnection loop toward `url` for the connection of `generation`.
void start_reconnection(std::string url, fw::ApplicationHandle app, std::uint64_t generation);

}  // namespace velk
