// The task pool's helpers: blocking work, and the lock coroutines hold across waits.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "lib/blocking.hpp"

namespace velk::rt {
namespace {

// Blocks the calling thread until the coroutine finishes on the pool. The handler refers to the
// promise on this stack frame, which get() keeps in place until a result arrives; an exception
// from the coroutine is rethrown here, in the test.
template <class T>
T run_on_pool(std::function<Task<T>()> make) {
  std::promise<T> p;
  auto f = p.get_future();
  asio::co_spawn(task_pool(), std::move(make), [&p](std::exception_ptr ep, T v) {
    if (ep) p.set_exception(ep);
    else p.set_value(std::move(v));
  });
  return f.get();
}

// Counts live copies, so a copy destroyed twice shows as a negative count.
struct Tracked {
  static inline std::atomic<int> live{0};
  // 1000 characters put the text on the heap, and they are also the first term of the 1010 that
  // each job returns.
  std::string text = std::string(1000, 'x');
  Tracked() { ++live; }
  Tracked(const Tracked& o) : text(o.text) { ++live; }
  // A moved-from object still gets destroyed, so a move has to count as a new live object or the
  // balance would go negative.
  Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
  ~Tracked() { --live; }
};

TEST(Blocking, JobsOwningValuesAreDestroyedOnce) {
  // g++ 12 destroys such a job twice when it is a temporary inside the co_await expression;
  // blocking() accepts it only as a named variable.
  auto n = run_on_pool<std::size_t>([]() -> Task<std::size_t> {
    std::size_t total = 0;
    for (int i = 0; i < 50; ++i) {
      // Each job returns 1000 + 10 = 1010, so fifty of them total 50500; a job that ran with
      // damaged captures would be likely to miss that sum.
      auto job = [t = Tracked(), v = std::vector<int>(10, i)] { return t.text.size() + v.size(); };
      auto r = co_await blocking(job);
      total += *r;
    }
    co_return total;
  });
  EXPECT_EQ(n, 50u * 1010u);
  // Above zero would mean a copy was never destroyed, below zero that one was destroyed twice.
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(Blocking, AnswersTheJobsResultAsItIs) {
  auto text = run_on_pool<std::string>([]() -> Task<std::string> {
    // The job's own Result comes back unnested, so error() gives "disk full" directly; a job
    // returning void comes back as a plain success.
    auto refused = co_await blocking([]() -> Result<int> { return fail("disk full"); });
    auto done = co_await blocking([] {});
    co_return refused.error() + (done.ok() ? " / done" : " / failed");
  });
  EXPECT_EQ(text, "disk full / done");
}

TEST(Blocking, AJobThatThrowsAnswersAnError) {
  auto text = run_on_pool<std::string>([]() -> Task<std::string> {
    auto r = co_await blocking([]() -> int { throw std::runtime_error("disk gone"); });
    co_return r.ok() ? "no error" : r.error();
  });
  // The caller gets a fixed message; the exception's own text, "disk gone", does not reach it.
  EXPECT_EQ(text, "background task failed");
}

TEST(AsyncMutex, HoldersNeverOverlapAcrossWaits) {
  auto overlaps = run_on_pool<int>([]() -> Task<int> {
    auto m = std::make_shared<AsyncMutex>();
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto bad = std::make_shared<std::atomic<int>>(0);
    // Room for 16 messages against 8 senders, so no coroutine has to wait for the receiver in
    // order to finish.
    auto done = std::make_shared<asio::experimental::concurrent_channel<void(boost::system::error_code)>>(
        task_pool().get_executor(), 16);
    for (int i = 0; i < 8; ++i) {
      asio::co_spawn(task_pool(), [=]() -> Task<void> {
        for (int k = 0; k < 20; ++k) {
          auto g = co_await m->lock();
          // fetch_add returns the value before the increment, so anything but 0 means another
          // holder was already inside.
          if (inside->fetch_add(1) != 0) bad->fetch_add(1);
          // Awaiting while the guard is held is the point of the test: this is where a second
          // coroutine could slip in if the lock did not span waits.
          co_await sleeper().sleep(std::chrono::milliseconds(0));
          // Must come before the guard is released at the end of the iteration, or the next holder
          // could read a stale 1 and report a false overlap.
          inside->fetch_sub(1);
        }
        co_await done->async_send(boost::system::error_code{}, asio::use_awaitable);
      }, asio::detached);
    }
    // One receive for each coroutine, so the count is read only after all 8 × 20 = 160 turns with
    // the lock are over.
    for (int i = 0; i < 8; ++i) co_await done->async_receive(asio::use_awaitable);
    co_return bad->load();
  });
  EXPECT_EQ(overlaps, 0);
}

}  // namespace
}  // namespace velk::rt
