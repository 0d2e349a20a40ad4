// The reconnection loop: brings the connection in effect back after a loss, without end.
#include "framework/app.hpp"
#include "lib/app_state.hpp"
#include "lib/log.hpp"
#include "network/client/server_client.hpp"
#include "network/client/status_events.hpp"

namespace velk {
namespace {

using log::Level;

rt::Task<void> reconnect_loop(std::string url, fw::ApplicationHandle app, std::uint64_t generation) {
  auto control = connection_control(app);
  // A newer connection (set_server_url) makes this loop stale; it then stands down quietly.
  auto wanted = [control, generation] { return control->generation.load() == generation; };
  const std::optional<std::uint64_t> for_generation = generation;
  std::uint64_t retry_delay_ms = 1000;
  for (;;) {
    VELK_LOG(Level::Info, log::kClient, "[Client] Attempting reconnection",
             {log::text("url", url), log::num("retry_delay_ms", retry_delay_ms)});
    co_await rt::sleeper().sleep(std::chrono::milliseconds(retry_delay_ms));
    if (!wanted()) co_return;
    std::string given = url;
    auto client = co_await connect_server(std::move(given), app, true, for_generation);
    if (client) {
      VELK_LOG(Level::Info, log::kClient, "[Client] Successfully reconnected to server!");
      ClientPtr made = std::move(client.value());
      auto installed = co_await install_connected(app, generation, made);
      if (installed == Installed::Superseded) co_return;
      VELK_LOG(Level::Info, log::kClient, "[Client] Updated AppState with new connection");
      // One that was lost again meanwhile is not announced; its own reconnection has begun.
      if (installed == Installed::Live) emit_status(app, status_reconnected(url));
      co_return;
    }
    if (!wanted()) co_return;
    VELK_LOG(Level::Warn, log::kClient, "[Client] Reconnection attempt failed",
             {log::text("error", client.error()), log::num("retry_delay_ms", retry_delay_ms)});
    const std::uint64_t next = std::min<std::uint64_t>(retry_delay_ms * 2, 30'000);
    emit_status(app, status_reconnecting(url, client.error(), next));
    retry_delay_ms = next;
  }
}

}  // namespace

void start_reconnection(std::string url, fw::ApplicationHandle app, std::uint64_t generation) {
  rt::spawn_async([url = std::move(url), app = std::move(app), generation] {
    return reconnect_loop(url, app, generation);
  });
}

}  // namespace velk
