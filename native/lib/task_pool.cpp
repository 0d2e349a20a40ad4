/*
 * Runs coroutines on a few detached threads that share one io_context, and keeps a separate pool
 * for blocking jobs. Spawned tasks are counted until their completion handler ends, and delays go
 * through a replaceable sleeper.
 */
#include "lib/task_pool.hpp"

#include "lib/blocking.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/steady_timer.hpp>

#include "lib/log.hpp"

namespace velk::rt {
namespace {

struct Pool {
  asio::io_context io;
  // Without this guard io.run() would return as soon as no work was queued, and the threads would
  // end.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::vector<std::thread> threads;
  Pool() {
    // hardware_concurrency() may return 0 when unknown, which gives 2 threads; 16 cores give 4.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { io.run(); });
    for (auto& t : threads) t.detach();  // lives for the process
  }
};

struct TimerSleeper final : Sleeper {
  Task<void> sleep(std::chrono::milliseconds d) override {
    asio::steady_timer t(co_await asio::this_coro::executor, d);
    co_await t.async_wait(asio::use_awaitable);
  }
};

std::atomic<Sleeper*> g_sleeper{nullptr};
std::atomic<std::size_t> g_running{0};

}  // namespace

asio::io_context& task_pool() {
  static auto* pool = new Pool;  // never destroyed: tasks may run until the process ends
  return pool->io;
}

asio::thread_pool& blocking_pool() {
  static auto* pool = new asio::thread_pool(4);
  return *pool;
}

void spawn_async(std::function<Task<void>()> make) {
  // Counted before the spawn, so a task that ends at once cannot take the count below zero.
  g_running.fetch_add(1);
  asio::co_spawn(task_pool(), std::move(make), [](std::exception_ptr ep) {
    // The destructor lowers the count on the early return too, and after a failure has been
    // logged.
    struct Ended {
      ~Ended() { g_running.fetch_sub(1); }
    } ended;
    if (!ep) return;
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      VELK_LOG(log::Level::Error, log::kLib, fmt::format("[App] task failed: {}", log::escape_controls(e.what())));
    }
  });
}

std::size_t running_tasks() { return g_running.load(); }

Error detail::job_failed(std::exception_ptr ep) {
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    VELK_LOG(log::Level::Error, log::kLib, fmt::format("[App] background task failed: {}", e.what()));
  } catch (...) {
    VELK_LOG(log::Level::Error, log::kLib, "[App] background task failed");
  }
  // The caller gets this fixed text only; the cause goes to the log.
  return fail("background task failed");
}

Sleeper& default_sleeper() {
  static TimerSleeper s;
  return s;
}
void set_sleeper(Sleeper* s) { g_sleeper.store(s); }
Sleeper& sleeper() {
  // Loaded once, so a swap to nullptr between the test and the use cannot yield a null reference.
  Sleeper* s = g_sleeper.load();
  return s ? *s : default_sleeper();
}

}  // namespace velk::rt
