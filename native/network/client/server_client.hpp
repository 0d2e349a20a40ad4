#pragma once
// The native server connection: one live, authenticated WebSocket to the bookkeeping server.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "lib/runtime.hpp"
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

// Per attempt: opening the socket (resolve, TCP, TLS, upgrade) and the "auth" reply.
struct ClientTimeouts {
  std::chrono::milliseconds open{10'000};
  std::chrono::milliseconds auth{10'000};
};
ClientTimeouts client_timeouts();
void set_client_timeouts(ClientTimeouts t);  // for tests

// Connects, authenticates, announces and stores the connected status. `still_wanted`, when
// given, is asked before anything is announced: a superseded attempt answers an error.
rt::Task<Result<ClientPtr>> connect_server(std::string url, fw::ApplicationHandle app,
                                           bool start_reconnect_on_close,
                                           std::function<bool()> still_wanted = {});

// Sends one request and waits for its reply; "channel closed" when the connection ends first.
rt::Task<Result<Json>> send_command(ServerClient& client, std::string command, Json params);

// One live connection at a time: every client put into the slot gets the next generation;
// stale start-up and reconnection tasks see a newer generation and stand down.
struct ConnectionControl {
  std::atomic<std::uint64_t> generation{0};
};
std::shared_ptr<ConnectionControl> connection_control(const fw::ApplicationHandle& app);

// Puts a client into the slot (whose lock the caller holds) under a new generation; the
// previous client is let go and so closed.
void install_client(ConnectionControl& control, std::shared_ptr<ServerClient>& slot, ClientPtr client);

// For the start-up and reconnection tasks: takes the client slot, and unless a newer connection
// (generation past `generation`) made the task stale meanwhile, puts `client` in and records the
// status as connected to `url`. False when nothing was installed. Arguments are lvalues so no
// temporary sits in the caller's co_await (g++ 12 destroys those twice).
rt::Task<bool> install_connected(const fw::ApplicationHandle& app, ConnectionControl& control,
                                 const std::uint64_t& generation, ClientPtr& client, const std::string& url);

// Starts the reconnection loop toward `url` for the connection of `generation`.
void start_reconnection(std::string url, fw::ApplicationHandle app, std::uint64_t generation);

}  // namespace velk
