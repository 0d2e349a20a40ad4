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
#include "network/client/frame_outline.hpp"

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

void handle_text(std::string_view text, PendingRequests& pending, const fw::ApplicationHandle& app) {
  // A frame nested past the limit, or holding more values than the bound, is never built: such a
  // reply ends its request with an error, anything else is dropped with one line.
  const bool too_deep = fw::json_too_deep_at(text).has_value();
  const FrameOutline outline = too_deep ? FrameOutline{} : outline_frame(text);
  if (too_deep || outline.too_many) {
    if (auto id = frame_id(text)) {
      if (auto slot = pending.take(*id)) {
        const std::string why = too_deep ? fw::json_too_deep_text() : too_many_elements_text();
        WsError error{.code = -32700, .message = "Reply " + why, .data = std::nullopt};
        slot->try_send(error_code{}, WsResponse{.id = *id, .status = "error", .result = std::nullopt, .error = error});
        return;
      }
    }
    if (too_deep)
      VELK_LOG(Level::Warn, log::kClient, "[Client] Dropped message nested too deeply",
               {log::num("max_depth", fw::kMaxJsonDepth), log::num("bytes", text.size())});
    else
      VELK_LOG(Level::Warn, log::kClient, "[Client] Dropped message with too many elements",
               {log::num("max_elements", kMaxFrameElements), log::num("bytes", text.size())});
    return;
  }
  // A reply only when it reads as a whole WsResponse and its id waits.
  if (outline.id && pending.waits(*outline.id)) {
    if (auto r = read_response(text); r.ok()) {
      if (auto slot = pending.take(r->id)) {
        slot->try_send(error_code{}, std::move(r.value()));
        return;
      }
    }
  }
  // A push is logged once, by name and data in the line that emits it; any other text here.
  if (outline.event) {
    VELK_LOG(Level::Info, log::kClient, "[Client] Received non-response message");
  } else {
    VELK_LOG(Level::Info, log::kClient, "[Client] Received non-response message",
             {log::display("text", log::escape_controls(text))});
  }
  if (!outline.json) {
    VELK_LOG(Level::Warn, log::kClient, "[Client] Failed to parse message as JSON");
    return;
  }
  VELK_LOG(Level::Debug, log::kClient, "[Client] Parsed as JSON", {log::display("event", log::escape_controls(text))});
  if (!outline.event) {
    VELK_LOG(Level::Warn, log::kClient, "[Client] No 'event' field found in message");
    return;
  }
  // The data goes to the pages as the server wrote it; no tree of it is built here.
  std::string data = outline.data ? std::string(*outline.data) : std::string("null");
  const std::string& name = *outline.event;
  VELK_LOG(Level::Info, log::kClient, "[Client] Emitting to frontend",
           {log::display("event_name", log::escape_controls(name)),
            log::display("event_data", log::escape_controls(data))});
  // A name outside the allowed characters is never handed to the pages.
  Result<void> emitted = fw::valid_event_name(name)
                             ? app.emit_event_text(name, std::move(data))
                             : Result<void>(fail(fmt::format("invalid event name {}", Json(name).dump())));
  VELK_LOG(Level::Debug, log::kClient, "[Client] Emit result",
           {log::display("result", emitted.ok() ? "Ok(())"
                                          : log::escape_controls(fmt::format("Err({})", Json(emitted.error()).dump())))});
}

}  // namespace velk
