// Requests and replies over a connection, apart from its socket: send_within and its time-out,
// the client's time-outs, and the handling of each text message the read loop receives.
#include "network/client/requests.hpp"

#include <atomic>
#include <memory>

#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>

#include "framework/json_depth.hpp"
#include "framework/runtime.hpp"
#include "lib/log.hpp"

namespace velk {

namespace asio = boost::asio;
using boost::system::error_code;
using log::Level;

namespace {

std::mutex g_timeouts_mutex;
ClientTimeouts g_timeouts;

}  // namespace

ClientTimeouts client_timeouts() {
  std::lock_guard l(g_timeouts_mutex);
  return g_timeouts;
}

void set_client_timeouts(ClientTimeouts t) {
  std::lock_guard l(g_timeouts_mutex);
  g_timeouts = t;
}

rt::Task<Result<Json>> send_command(ServerClient& client, std::string command, Json params) {
  return send_within(client, std::move(command), std::move(params), std::nullopt);
}

rt::Task<Result<Json>> send_within(ServerClient& c, std::string command, Json params,
                                   std::optional<std::chrono::milliseconds> timeout) {
  VELK_LOG(Level::Debug, log::kClient, "[Client] Sending command", {log::text("command", command)});
  std::string id = new_request_id();
  auto slot = std::make_shared<ReplySlot>(rt::task_pool().get_executor(), 1);
  if (!c.pending_requests->add(id, slot)) co_return fail("channel closed");
  if (!c.sender->push(WsRequest{id, command, std::move(params)})) {
    c.pending_requests->take(id);
    co_return fail("channel closed");
  }
  auto expired = std::make_shared<std::atomic<bool>>(false);
  std::optional<asio::steady_timer> timer;
  if (timeout) {
    timer.emplace(rt::task_pool().get_executor(), *timeout);
    timer->async_wait([slot, expired](error_code ec) {
      if (ec) return;
      expired->store(true);
      slot->cancel();
    });
  }
  auto [ec, reply] = co_await slot->async_receive(asio::as_tuple(asio::use_awaitable));
  if (timer) timer->cancel();
  if (ec) {
    c.pending_requests->take(id);
    if (expired->load()) co_return fail(fmt::format("no reply to \"{}\" within {} ms", command, timeout->count()));
    co_return fail("channel closed");
  }
  if (reply.status == "success") {
    VELK_LOG(Level::Debug, log::kClient, "[Client] Command succeeded", {log::text("command", command)});
    Json result = reply.result ? std::move(*reply.result) : Json(nullptr);
    rewrite_attachment_urls(result, c.http_base_url);
    co_return result;
  }
  WsError error = reply.error ? std::move(*reply.error) : default_ws_error();
  VELK_LOG(Level::Error, log::kClient, "[Client] Command failed",
           {log::text("command", command), log::text("error", error.message)});
  co_return fail(std::move(error.message));
}

void handle_text(const std::string& text, PendingRequests& pending, const fw::ApplicationHandle& app) {
  // A frame nested past the limit is never built: a reply that deep ends its request with an
  // error, anything else is dropped.
  if (fw::json_too_deep_at(text)) {
    if (auto id = frame_id(text)) {
      if (auto slot = pending.take(*id)) {
        WsError error{.code = -32700, .message = "Reply " + fw::json_too_deep_text(), .data = std::nullopt};
        slot->try_send(error_code{}, WsResponse{.id = *id, .status = "error", .result = std::nullopt, .error = error});
        return;
      }
    }
    VELK_LOG(Level::Warn, log::kClient, "[Client] Dropped message nested too deeply",
             {log::num("max_depth", fw::kMaxJsonDepth), log::num("bytes", text.size())});
    return;
  }
  Json value;
  bool is_json = true;
  try {
    value = Json::parse(text);
  } catch (const std::exception&) {
    is_json = false;
  }
  // A reply only when it reads as a whole WsResponse and its id waits.
  if (is_json && value.is_object()) {
    auto id = value.find("id");
    if (id != value.end() && id->is_string() && pending.waits(id->get_ref<const std::string&>())) {
      if (auto r = read_response(text); r.ok()) {
        if (auto slot = pending.take(r->id)) {
          slot->try_send(error_code{}, std::move(r.value()));
          return;
        }
      }
    }
  }
  // A push is logged once, by name and data in the line that emits it; any other text here.
  if (is_json && is_push(value)) {
    VELK_LOG(Level::Info, log::kClient, "[Client] Received non-response message");
  } else {
    VELK_LOG(Level::Info, log::kClient, "[Client] Received non-response message",
             {log::display("text", log::escape_controls(text))});
  }
  if (!is_json) {
    VELK_LOG(Level::Warn, log::kClient, "[Client] Failed to parse message as JSON");
    return;
  }
  VELK_LOG(Level::Debug, log::kClient, "[Client] Parsed as JSON",
           {log::display("event", log::escape_controls(value.dump()))});
  auto push = read_push(std::move(value));
  if (!push) {
    VELK_LOG(Level::Warn, log::kClient, "[Client] No 'event' field found in message");
    return;
  }
  VELK_LOG(Level::Info, log::kClient, "[Client] Emitting to frontend",
           {log::display("event_name", log::escape_controls(push->event)),
            log::display("event_data", log::escape_controls(push->data.dump()))});
  // A name outside the allowed characters is never handed to the pages.
  Result<void> emitted = fw::valid_event_name(push->event)
                             ? app.emit_event(push->event, push->data)
                             : Result<void>(fail(fmt::format("invalid event name {}", Json(push->event).dump())));
  VELK_LOG(Level::Debug, log::kClient, "[Client] Emit result",
           {log::display("result", emitted.ok() ? "Ok(())"
                                          : log::escape_controls(fmt::format("Err({})", Json(emitted.error()).dump())))});
}

}  // namespace velk
