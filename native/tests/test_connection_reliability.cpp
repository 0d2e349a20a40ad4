// Stops and restarts the server fifty times under a running client and prints what it saw.
#include <algorithm>
#include <set>

#include "network/client/startup_task.hpp"
#include "network/client/status_events.hpp"
#include "tests/support/connection_support.hpp"

namespace velk::conntest {
namespace {

// Each round refuses new connections, cuts the live one, lets the server accept again and pushes
// one numbered event; thread and descriptor counts from before the first round are then compared
// with those after the last.
TEST_F(ConnectionTest, ComesBackAfterFiftyServerRestartsWithFlatResources) {
  constexpr int kRestarts = 50;
  ServerProcess server;
  start_startup_connection(app, server.address());
  ASSERT_TRUE(eventually([&] { return slot_client() != nullptr; }));
  const std::size_t threads_before = thread_count();
  const std::size_t fds_before = open_descriptors();
  std::vector<double> comeback_ms;
  std::size_t threads_max = threads_before, fds_max = fds_before;

  auto reconnected = [&] { return runtime->events_named(kStatusEvent).size(); };
  for (int i = 0; i < kRestarts; ++i) {
    // Events are not cleared between rounds, so this index marks where the round begins; without
    // it the waits below would be met by an earlier round's events.
    auto seen = runtime->events().size();
    // Refusing comes before the drop, so the client cannot be back before the test has seen it
    // report "reconnecting".
    server.control("accepting", {{"on", false}});
    server.control("drop", {{"terminate", true}});
    ASSERT_TRUE(runtime->wait_for([&](auto& ev) {
      return std::any_of(ev.begin() + long(seen), ev.end(),
                         [](auto& e) { return e.name == kStatusEvent && e.payload.contains("reconnecting"); });
    })) << "restart " << i;
    // The clock starts before connections are allowed again, so the figure includes any time the
    // client lets pass before its next try.
    auto started = std::chrono::steady_clock::now();
    server.control("accepting", {{"on", true}});
    ASSERT_TRUE(runtime->wait_for([&](auto& ev) {
      return std::any_of(ev.begin() + long(seen), ev.end(),
                         [](auto& e) { return e.payload.contains("reconnected"); });
    })) << "restart " << i;
    comeback_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    server.control("push", {{"event", "DATA_CHANGED"}, {"data", {{"seq", i}}}});
    ASSERT_TRUE(runtime->wait_for([&](auto& ev) {
      return std::any_of(ev.begin() + long(seen), ev.end(),
                         [&](auto& e) { return e.name == "DATA_CHANGED" && e.payload["seq"] == i; });
    })) << "push after restart " << i;
    threads_max = std::max(threads_max, thread_count());
    fds_max = std::max(fds_max, open_descriptors());
  }
  // Descriptors of ended connections may close a little after the last push, so the count gets up
  // to five seconds to fall back.
  ASSERT_TRUE(eventually([&] { return open_descriptors() <= fds_before; }, 5s));
  const std::size_t threads_after = thread_count();
  const std::size_t fds_after = open_descriptors();

  // A multiset keeps repeats: a number delivered three times counts as two duplicates.
  std::multiset<int> seqs;
  for (auto& e : runtime->events_named("DATA_CHANGED")) seqs.insert(e.payload["seq"].get<int>());
  std::size_t duplicates = 0;
  for (int i = 0; i < kRestarts; ++i) duplicates += seqs.count(i) > 1 ? seqs.count(i) - 1 : 0;
  // Every "auth" sent was answered: one per connection made, none left waiting.
  const auto auths = server.control("received", {{"command", "auth"}}).size();
  (void)reconnected;

  // Sorting puts the largest figure last and, with fifty of them, makes index 25 the upper of the
  // two middle ones.
  std::sort(comeback_ms.begin(), comeback_ms.end());
  std::printf(
      "[ reliability ] restarts=%d comebacks=%zu comeback_ms median=%.1f max=%.1f threads before=%zu max=%zu after=%zu "
      "fds before=%zu max=%zu after=%zu pushes delivered=%zu duplicates=%zu auth_requests=%zu\n",
      kRestarts, comeback_ms.size(), comeback_ms[comeback_ms.size() / 2], comeback_ms.back(), threads_before,
      threads_max, threads_after, fds_before, fds_max, fds_after, seqs.size(), duplicates, auths);
  EXPECT_EQ(comeback_ms.size(), std::size_t(kRestarts));
  EXPECT_EQ(threads_after, threads_before);
  EXPECT_LE(fds_after, fds_before);
  EXPECT_EQ(duplicates, 0u);
  EXPECT_EQ(seqs.size(), std::size_t(kRestarts));
  // One "auth" for the first connection and one for each restart make 51; a further try that got
  // as far as "auth" would raise the count.
  EXPECT_EQ(auths, std::size_t(kRestarts + 1));
}

}  // namespace
}  // namespace velk::conntest
