#pragma once
// The task pool (Asio io_context on a few threads), the blocking pool for file work, and
// AsyncMutex: a lock a coroutine may hold across waits.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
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

// Runs fn on the blocking pool and resumes the caller: with nothing when fn returns void, else with
// an engaged std::optional of its result; an exception from fn is rethrown in the caller.
// g++ 12 destroys a temporary with a non-trivial destructor inside a co_await expression twice:
// name the job in a variable first, then co_await run_blocking(std::move(job)).
template <class F>
auto run_blocking(F fn) {
  using R = decltype(fn());
  constexpr bool kVoid = std::is_void_v<R>;
  using Value = std::conditional_t<kVoid, int, std::optional<R>>;
  using Sig = std::conditional_t<kVoid, void(std::exception_ptr), void(std::exception_ptr, Value)>;
  return asio::async_initiate<const asio::use_awaitable_t<>, Sig>(
      [](auto handler, F fn) {
        auto ex = asio::get_associated_executor(handler, task_pool().get_executor());
        asio::post(blocking_pool(), [fn = std::move(fn), handler = std::move(handler), ex]() mutable {
          std::exception_ptr ep;
          Value r{};
          try {
            if constexpr (kVoid) fn();
            else r.emplace(fn());
          } catch (...) {
            ep = std::current_exception();
          }
          asio::post(ex, [handler = std::move(handler), ep, r = std::move(r)]() mutable {
            if constexpr (kVoid) std::move(handler)(ep);
            else std::move(handler)(ep, std::move(r));
          });
        });
      },
      asio::use_awaitable, std::move(fn));
}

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
