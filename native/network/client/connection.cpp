// connect_server and the two message loops of one native connection.
// The only translation unit of the client that includes Beast and Asio SSL.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "framework/runtime.hpp"
#include "lib/app_state.hpp"
#include "lib/env.hpp"
#include "lib/log.hpp"
#include "network/client/bounded_stream.hpp"
#include "network/client/link.hpp"
#include "network/client/name_lookup.hpp"
#include "network/client/requests.hpp"
#include "network/client/server_client.hpp"
#include "network/client/socket_target.hpp"
#include "network/client/status_events.hpp"

namespace velk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using log::Level;

ServerClient::~ServerClient() {
  if (sender) sender->close();
  if (link) link->retire();
}

namespace {

constexpr std::size_t kMaxMessage = 16 * 1024 * 1024;

using PlainWs = websocket::stream<BoundedStream<beast::tcp_stream>>;
using TlsWs = websocket::stream<BoundedStream<ssl::stream<beast::tcp_stream>>>;
using AnyWs = std::variant<std::shared_ptr<PlainWs>, std::shared_ptr<TlsWs>>;

template <class WS>
void limit_messages(WS& ws) {
  ws.read_message_max(kMaxMessage);
  ws.auto_fragment(false);
}

// A path that dies silently ends the socket: keepalive probes while it is quiet, and a bound on
// how long data of ours may stay unacknowledged (while it does, no probe is sent).
void keep_alive(tcp::socket& socket) {
  const auto t = client_timeouts();
  const auto unacknowledged = std::chrono::milliseconds(t.keepalive_idle + t.keepalive_interval * t.keepalive_count);
  const int fd = socket.native_handle();
  auto set = [fd](int level, int name, int value) { (void)::setsockopt(fd, level, name, &value, sizeof value); };
  // A socket that refuses an option still works; only its loss is found later.
  set(SOL_SOCKET, SO_KEEPALIVE, 1);
  set(IPPROTO_TCP, TCP_KEEPIDLE, int(t.keepalive_idle.count()));
  set(IPPROTO_TCP, TCP_KEEPINTVL, int(t.keepalive_interval.count()));
  set(IPPROTO_TCP, TCP_KEEPCNT, t.keepalive_count);
  set(IPPROTO_TCP, TCP_USER_TIMEOUT, int(unacknowledged.count()));
}

// One attempt to open the socket: resolve, TCP, TLS when asked, then the upgrade.
rt::Task<Result<AnyWs>> open_socket(const std::string& address) {
  auto target = parse_target(address);
  if (!target) co_return fail(target.error());
  const auto deadline = std::chrono::steady_clock::now() + client_timeouts().open;
  auto strand = asio::make_strand(rt::task_pool());
  try {
    auto endpoints = co_await resolve_by(target->host, target->port, deadline);
    if (!endpoints) co_return fail(endpoints.error());
    if (!target->tls) {
      auto ws = std::make_shared<PlainWs>(strand);
      beast::get_lowest_layer(*ws).expires_at(deadline);
      co_await beast::get_lowest_layer(*ws).async_connect(*endpoints, asio::use_awaitable);
      keep_alive(beast::get_lowest_layer(*ws).socket());
      limit_messages(*ws);
      co_await ws->async_handshake(target->host_header, target->path, asio::use_awaitable);
      beast::get_lowest_layer(*ws).expires_never();
      co_return AnyWs{ws};
    }
    // The system's CA store, read afresh per attempt, and the host name always checked.
    ssl::context ctx(ssl::context::tls_client);
    ctx.set_default_verify_paths();
    ctx.set_verify_mode(ssl::verify_peer);
    auto ws = std::make_shared<TlsWs>(strand, ctx);
    auto& tls = ws->next_layer().next_layer();
    if (!SSL_set_tlsext_host_name(tls.native_handle(), target->host.c_str()))
      co_return fail("TLS error: cannot set the server name");
    tls.set_verify_callback(ssl::host_name_verification(target->host));
    beast::get_lowest_layer(*ws).expires_at(deadline);
    co_await beast::get_lowest_layer(*ws).async_connect(*endpoints, asio::use_awaitable);
    keep_alive(beast::get_lowest_layer(*ws).socket());
    co_await tls.async_handshake(ssl::stream_base::client, asio::use_awaitable);
    limit_messages(*ws);
    co_await ws->async_handshake(target->host_header, target->path, asio::use_awaitable);
    beast::get_lowest_layer(*ws).expires_never();
    co_return AnyWs{ws};
  } catch (const boost::system::system_error& e) {
    // A layer cut off by the deadline may report itself as cancelled; it is the time-out.
    if (std::chrono::steady_clock::now() >= deadline) co_return fail(error_code(beast::error::timeout).message());
    co_return fail(e.code().message());
  }
}

// Why a socket ended, for the log line that says it closed: the close code when there was one
// (the server's, or the one this side failed the connection with) and the reason.
struct CloseCause {
  std::optional<unsigned> code;
  std::string reason;
};

// Why this side failed a connection, as its log line says it.
constexpr const char* kBadText = "invalid UTF-8 in a text frame";
constexpr const char* kBadCloseReason = "invalid UTF-8 in a close frame";
constexpr const char* kTooBig = "message over the 16 MiB limit";

// The close code of a close frame's payload; none when it carries no code.
std::optional<unsigned> close_code_of(const std::string& payload) {
  if (payload.size() < 2) return std::nullopt;
  return (unsigned(static_cast<unsigned char>(payload[0])) << 8) | static_cast<unsigned char>(payload[1]);
}

// When this side failed the connection with a close frame of its own: its code, and why, from
// what the server sent before it.
std::optional<CloseCause> failed_with(const StallWatch& watch) {
  const auto& sent = watch.close_sent();
  const auto code = sent ? close_code_of(*sent) : std::nullopt;
  if (!code || *code == unsigned(websocket::close_code::normal)) return std::nullopt;
  if (const auto& got = watch.close_received(); got && *code == unsigned(websocket::close_code::protocol_error))
    return CloseCause{code, got->size() > 2 && !env::valid_utf8(std::string_view(*got).substr(2))
                                ? kBadCloseReason
                                : "an invalid close frame"};
  switch (*code) {
    case unsigned(websocket::close_code::bad_payload):
      return CloseCause{code, kBadText};
    case unsigned(websocket::close_code::too_big):
      return CloseCause{code, kTooBig};
    default:
      return CloseCause{code, "a protocol error"};
  }
}

// The server closed first and this side, if it answered, echoed its code: a clean close, with
// the server's code and reason, whatever then ended the socket.
std::optional<CloseCause> closed_cleanly(const StallWatch& watch, const websocket::close_reason& r) {
  const auto& got = watch.close_received();
  const auto& sent = watch.close_sent();
  if (!got || !watch.server_closed_first() || (sent && close_code_of(*sent) != close_code_of(*got)))
    return std::nullopt;
  std::string said(r.reason.data(), r.reason.size());
  return CloseCause{close_code_of(*got).value_or(1005u), said.empty() ? "closed by the server" : "closed by the server: " + said};
}

template <class WS>
CloseCause close_cause(const WS& ws, const error_code& ec) {
  // Cut at a bound: whatever the read then reported, the stall is why.
  if (auto why = ws.next_layer().watch().cause(); why && ec != websocket::error::closed) return {std::nullopt, *why};
  if (ec == websocket::error::closed) {
    const auto& r = ws.reason();
    std::string said(r.reason.data(), r.reason.size());
    // A close frame without a status code is 1005, "no status received".
    const unsigned code = r.code == websocket::close_code::none ? 1005u : unsigned(r.code);
    return {code, said.empty() ? "closed by the server" : "closed by the server: " + said};
  }
  // Beast fails the connection with these codes; its own texts are longer than they need be.
  if (ec == websocket::error::bad_frame_payload) return {1007, kBadText};
  // A close frame is no message, so its bad reason is the protocol's error, not bad message data.
  if (ec == websocket::error::bad_close_payload) return {1002, kBadCloseReason};
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow)
    return {1009, kTooBig};
  if (ec == websocket::condition::protocol_violation) return {1002, ec.message()};
  // The server closed, and then the socket ended otherwise (a reset while the close was answered).
  if (auto clean = closed_cleanly(ws.next_layer().watch(), ws.reason()); clean && ec)
    return {clean->code, fmt::format("{}, then {}", clean->reason, ec.message())};
  // This side failed the connection and the peer then went (a reset while the close was
  // answered): the code sent is the cause, and what ended the socket follows it.
  if (auto failed = failed_with(ws.next_layer().watch()); failed && ec)
    return {failed->code, fmt::format("{}, then {}", failed->reason, ec.message())};
  return {std::nullopt, ec ? ec.message() : "ended"};
}

template <class WS>
rt::Task<void> write_loop(std::shared_ptr<WS> ws, std::shared_ptr<RequestQueue> queue) {
  try {
    for (;;) {
      auto request = co_await queue->pop();
      if (!request) break;
      auto text = write_request(*request);
      if (!text) continue;
      ws->text(true);
      auto [ec, n] = co_await ws->async_write(asio::buffer(*text), asio::as_tuple(asio::use_awaitable));
      if (ec) break;
    }
  } catch (...) {
  }
  queue->close();
}

template <class WS>
rt::Task<void> read_loop(std::shared_ptr<WS> ws, std::shared_ptr<PendingRequests> pending,
                         std::shared_ptr<rt::Guarded<bool>> is_connected, std::shared_ptr<Link> link,
                         fw::ApplicationHandle app, std::string url, bool start_reconnect_on_close) {
  VELK_LOG(Level::Info, log::kClient, "[Client] Read task started");
  beast::flat_buffer buffer;
  error_code ended;
  try {
    for (;;) {
      buffer.clear();
      auto [ec, n] = co_await ws->async_read(buffer, asio::as_tuple(asio::use_awaitable));
      if (ec) {
        ended = ec;
        break;
      }
      if (!ws->got_text()) continue;
      // Read in place: a message of megabytes is not copied to be looked at.
      const auto bytes = buffer.data();
      handle_text(std::string_view(static_cast<const char*>(bytes.data()), bytes.size()), *pending, app);
    }
  } catch (const boost::system::system_error& e) {
    ended = e.code();
  } catch (...) {
  }
  const CloseCause cause = close_cause(*ws, ended);
  ws->next_layer().watch().stop();
  error_code ignored;
  beast::get_lowest_layer(*ws).socket().close(ignored);

  if (link->retired.load()) {
    // Replaced or let go: retire without status, event or reconnection.
    pending->release_all();
    co_return;
  }
  std::uint64_t generation;
  bool in_place;
  {
    std::lock_guard l(link->m);
    link->ended = true;
    generation = link->generation;
    in_place = link->in_place;
  }
  if (cause.code)
    VELK_LOG(Level::Warn, log::kClient, "[Client] WebSocket connection closed",
             {log::num("code", *cause.code), log::text("reason", cause.reason)});
  else
    VELK_LOG(Level::Warn, log::kClient, "[Client] WebSocket connection closed", {log::text("reason", cause.reason)});
  {
    auto g = co_await is_connected->mutex.lock();
    is_connected->value = false;
  }
  // A connection that a newer one has made stale says nothing more.
  auto control = connection_control(app);
  if (control->generation.load() == generation) emit_status(app, status_lost(url));
  const std::function<void(ConnectionStatus&)> lost = [&url](ConnectionStatus& s) {
    s.connected = false;
    s.url = url;
  };
  co_await update_status_for(app, generation, lost);
  // Only the connection in effect is brought back. One not yet in place is brought back by
  // whoever puts it there, once it sees that it ended.
  if (in_place && start_reconnect_on_close && !link->retired.load() && control->generation.load() == generation) {
    VELK_LOG(Level::Info, log::kClient, "[Client] Starting reconnection task");
    start_reconnection(url, app, generation);
  }
  pending->release_all();
}

template <class WS>
void start_loops(const std::shared_ptr<WS>& ws, ServerClient& c, const fw::ApplicationHandle& app,
                 bool start_reconnect_on_close) {
  auto ex = ws->get_executor();
  c.link->start_reconnect_on_close = start_reconnect_on_close;
  std::weak_ptr<WS> weak = ws;
  c.link->close_socket = [weak, ex] {
    asio::post(ex, [weak] {
      if (auto w = weak.lock()) {
        error_code ignored;
        beast::get_lowest_layer(*w).socket().close(ignored);
      }
    });
  };
  ws->next_layer().watch().start([weak] {
    if (auto w = weak.lock()) {
      error_code ignored;
      beast::get_lowest_layer(*w).socket().close(ignored);
    }
  });
  auto on_end = [](std::exception_ptr) {};
  asio::co_spawn(ex, write_loop(ws, c.sender), on_end);
  asio::co_spawn(ex,
                 read_loop(ws, c.pending_requests, c.is_connected, c.link, app, c.url, start_reconnect_on_close),
                 on_end);
}

}  // namespace

rt::Task<Result<ClientPtr>> connect_server(std::string url, fw::ApplicationHandle app, bool start_reconnect_on_close,
                                           std::optional<std::uint64_t> for_generation) {
  auto control = connection_control(app);
  const std::uint64_t generation = for_generation.value_or(control->generation.load());
  auto still_wanted = [&] { return control->generation.load() == generation; };
  const std::string address = normalize_ws_url(url);
  VELK_LOG(Level::Info, log::kClient, "[Client] Connecting to server",
           {log::text("url", address), log::text("original_url", url)});
  const std::uint32_t max_retries = 10;
  std::uint32_t attempt = 0;
  std::uint64_t retry_delay_ms = 1000;
  std::optional<AnyWs> ws;
  while (!ws) {
    if (!still_wanted()) co_return fail("superseded by a newer connection");
    ++attempt;
    auto opened = co_await open_socket(address);
    if (opened) {
      VELK_LOG(Level::Info, log::kClient, "[Client] WebSocket connection established", {log::num("attempt", attempt)});
      ws = std::move(opened.value());
      break;
    }
    VELK_LOG(Level::Warn, log::kClient, "[Client] Connection attempt failed",
             {log::num("attempt", attempt), log::num("max_retries", max_retries),
              log::text("error", opened.error())});
    if (attempt >= max_retries) co_return fail(opened.error());
    VELK_LOG(Level::Info, log::kClient, "[Client] Retrying...", {log::num("retry_delay_ms", retry_delay_ms)});
    co_await rt::sleeper().sleep(std::chrono::milliseconds(retry_delay_ms));
    retry_delay_ms = std::min<std::uint64_t>(retry_delay_ms * 2, 30'000);
  }
  VELK_LOG(Level::Info, log::kClient, "[Client] WebSocket connection established");

  auto client = std::make_shared<ServerClient>();
  client->http_base_url = http_base_from_ws_url(address);
  client->url = url;
  client->sender = std::make_shared<RequestQueue>();
  client->pending_requests = std::make_shared<PendingRequests>();
  client->is_connected = std::make_shared<rt::Guarded<bool>>();
  client->is_connected->value = true;
  client->link = std::make_shared<Link>();
  client->link->generation = generation;
  std::visit([&](auto& s) { start_loops(s, *client, app, start_reconnect_on_close); }, *ws);
  ws.reset();

  VELK_LOG(Level::Info, log::kClient, "[Client] Authenticating with server");
  std::string command = "auth";
  auto auth = co_await send_within(*client, std::move(command), Json::object(), client_timeouts().auth);
  if (!auth) co_return fail(auth.error());  // the client is let go here, which closes it
  VELK_LOG(Level::Info, log::kClient, "[Client] Authentication successful");
  if (!still_wanted()) co_return fail("superseded by a newer connection");

  emit_status(app, status_connected(url));
  // Not over a newer connection's status, nor over the loss of this one.
  Link& link = *client->link;
  const std::function<void(ConnectionStatus&)> connected = [&](ConnectionStatus& s) {
    std::lock_guard l(link.m);
    if (link.ended) return;
    s = ConnectionStatus{.connected = true, .url = url, .error = std::nullopt};
  };
  co_await update_status_for(app, generation, connected);
  co_return client;
}

}  // namespace velk
