#pragma once
// The task pool (Asio io_context on a few threads), the blocking pool for file work (reached
// through blocking() in lib/blocking.hpp), and AsyncMutex: a lock a coroutine may hold across waits.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velk::rt {

namespace asio = boost::asio;
template <class T = void>
using Task = asio::awaitable<T>;

// Started on first use; lives for the process.
asio::io_context& task_pool();
asio::thread_pool& blocking_pool();

// Starts a coroutine on the task pool; exceptions are caught and logged.
void spawn_async(std::function<Task<void>()> make);
// How many of those have not ended yet: a test waits for it to fall to know a task has ended.
std::size_t running_tasks();

class AsyncMutex {
 public:
  AsyncMutex() : AsyncMutex(task_pool().get_executor()) {}
  explicit AsyncMutex(asio::any_io_executor ex) : slot_(ex, 1) {}

  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (m_) std::exchange(m_, nullptr)->unlock();
    }

   private:
    AsyncMutex* m_ = nullptr;
  };

  // Waits its turn; waiters are served in order.
  Task<Guard> lock() {
    co_await slot_.async_send(boost::system::error_code{}, asio::use_awaitable);
    co_return Guard(this);
  }
  bool try_lock() { return slot_.try_send(boost::system::error_code{}); }
  void unlock() { slot_.try_receive([](boost::system::error_code) {}); }

 private:
  asio::experimental::concurrent_channel<void(boost::system::error_code)> slot_;
};

// A value behind its own AsyncMutex.
template <class T>
struct Guarded {
  AsyncMutex mutex;
  T value{};
};

// Every delay of a retry schedule goes through this, so tests can run schedules quickly.
struct Sleeper {
  virtual ~Sleeper() = default;
  virtual Task<void> sleep(std::chrono::milliseconds d) = 0;
};
Sleeper& default_sleeper();
// Tests swap in their own; nullptr restores the real one.
void set_sleeper(Sleeper* s);
Sleeper& sleeper();

}  // namespace velk::rt
