// The start-up connection task: five attempts at the configured address, then it ends.
#include "network/client/startup_task.hpp"

#include "lib/app_state.hpp"
#include "lib/log.hpp"
#include "network/client/server_client.hpp"
#include "network/client/status_events.hpp"

namespace velk {
namespace {

using log::Level;

// Both parameters are taken by value so that the coroutine frame owns them across every
// suspension. A success, or a generation that has moved on, ends the loop early.
rt::Task<void> connect_at_startup(std::string url, fw::ApplicationHandle app) {
  constexpr std::uint32_t kAttempts = 5;
  auto control = connection_control(app);
  // A connection made meanwhile by set_server_url is newer; this task then stands down.
  const std::uint64_t generation = control->generation.load();
  const std::optional<std::uint64_t> for_generation = generation;
  std::chrono::milliseconds delay{500};
  for (std::uint32_t attempt = 1; attempt <= kAttempts; ++attempt) {
    VELK_LOG(Level::Info, log::kLib,
             fmt::format("[App] Attempting connection to server (attempt {}/{}): {}", attempt, kAttempts,
                         log::escape_controls(url)));
    // The call consumes its argument, while url is still needed for the status, the log and the
    // next attempt.
    std::string given = url;
    auto client = co_await connect_server(std::move(given), app, true, for_generation);
    if (client) {
      VELK_LOG(Level::Info, log::kLib, "[App] Successfully connected to server");
      ClientPtr made = std::move(client.value());
      co_await install_connected(app, generation, made);
      co_return;
    }
    // Checked before the failure is stored, so that a stale error does not replace the status of a
    // newer connection.
    if (control->generation.load() != generation) co_return;
    VELK_LOG(Level::Warn, log::kLib,
             fmt::format("[App] Failed to connect to server (attempt {}/{}): {}", attempt, kAttempts,
                         log::escape_controls(client.error())));
    // The references to url and client hold because both live in this frame until the awaited
    // update is done.
    const std::function<void(ConnectionStatus&)> failed = [&](ConnectionStatus& s) {
      s = ConnectionStatus{.connected = false, .url = url, .error = client.error()};
    };
    // A refused update alone does not stop the retries; the generation must have changed as well.
    if (!co_await update_status_for(app, generation, failed) && control->generation.load() != generation) co_return;
    if (attempt < kAttempts) {
      co_await rt::sleeper().sleep(delay);
      // The pauses are 500, 1000, 2000 and 4000 ms, and none follows the fifth attempt.
      delay *= 2;
    }
  }
}

}  // namespace

void start_startup_connection(const fw::ApplicationHandle& app, std::string url) {
  rt::spawn_async([app, url = std::move(url)] { return connect_at_startup(url, app); });
}

}  // namespace velk
