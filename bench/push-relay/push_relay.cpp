// The test server sends 20,000 DATA_CHANGED pushes; we measure how fast they arrive through the
// native connection (up to emit_event) beside a plain WebSocket client of the same server.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "framework/runtime.hpp"
#include "network/client/server_client.hpp"
#include "tests/support/connection_support.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace std::chrono_literals;
using velk::fw::Json;

namespace {

constexpr int kPushes = 20000;

// Both clients and the server's sent_us stamps need one time base. steady_clock is monotonic, so a
// change of the wall clock during a run cannot bend a delay.
std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The test server as a child process, steered over its control port.
using Server = velk::conntest::ServerProcess;

// The pushes one client received, in order of arrival. delay_us and seqs grow together, one entry
// a push, so the size of either is the count, duplicates included. The struct has no lock of its
// own: a caller that adds from another thread must bring one.
struct Sample {
  std::vector<std::int64_t> delay_us;
  std::vector<int> seqs;
  std::int64_t first_us = 0, last_us = 0;
  void add(const Json& data, std::int64_t at) {
    if (delay_us.empty()) first_us = at;
    last_us = at;
    // The delay is arrival minus the sent_us inside the push, in microseconds: sent at 1,000 and
    // taken at 1,450 gives 450. It means something only while the sender stamps with the same
    // clock as now_us().
    delay_us.push_back(at - data["sent_us"].get<std::int64_t>());
    seqs.push_back(data["seq"].get<int>());
  }
};

struct Figures {
  double rate = 0;
  double p99_ms = 0;
  std::size_t received = 0;
  std::size_t duplicates = 0;
};

// Takes the sample by value because it sorts both vectors in place. The rate runs from the request
// for the burst to the last arrival, so the wait for the first push counts too: 20,000 pushes in
// 0.5 s give 40,000 a second.
Figures figures(Sample s, std::int64_t started_us) {
  Figures f;
  f.received = s.seqs.size();
  std::sort(s.seqs.begin(), s.seqs.end());
  // Sorting puts equal numbers side by side, and std::unique then returns the end of the distinct
  // ones; the rest of the range is the repeats. For 1, 2, 2, 3 the result is 1.
  f.duplicates = std::size_t(s.seqs.end() - std::unique(s.seqs.begin(), s.seqs.end()));
  // With nothing received there is no last arrival to divide by and no element to index, so rate
  // and p99 stay 0.
  if (s.delay_us.empty()) return f;
  f.rate = double(f.received) / (double(s.last_us - started_us) / 1e6);
  std::sort(s.delay_us.begin(), s.delay_us.end());
  // Nearest lower rank: for 20,000 delays the index is 19,999 * 0.99 = 19,799.01, cut to 19,799.
  // Using size - 1 keeps the index inside the vector even for a single delay.
  f.p99_ms = double(s.delay_us[std::size_t(double(s.delay_us.size() - 1) * 0.99)]) / 1000.0;
  return f;
}

// The floor: a plain Beast client that reads frames and parses them, nothing else.
Figures plain_client(const Server& server) {
  asio::io_context io;
  beast::websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect({asio::ip::make_address("127.0.0.1"), std::uint16_t(server.port())});
  ws.handshake(server.address(), "/ws");
  ws.write(asio::buffer(std::string(R"({"id":"1","command":"auth","params":{}})")));
  beast::flat_buffer b;
  // The reply must be consumed before the loop below, which counts every frame as a push and reads
  // its data fields.
  ws.read(b);  // the auth reply
  b.clear();
  Sample s;
  const auto started = now_us();
  // The request for the burst runs on its own thread, so this one can read frames while the
  // control call is still in progress.
  auto burst = std::async(std::launch::async, [&] { server.control("push-burst", {{"count", kPushes}}); });
  while (int(s.seqs.size()) < kPushes) {
    ws.read(b);
    auto j = Json::parse(beast::buffers_to_string(b.data()));
    // The arrival time is taken after the parse, so the delay of the plain client includes reading
    // the JSON.
    s.add(j["data"], now_us());
    b.clear();
  }
  // Waits for the control call to end and rethrows here anything it threw.
  burst.get();
  return figures(std::move(s), started);
}

// Stands in for the window side of the program: the pushes that the native connection would hand
// to the page end in emit_event, which records them. The mutex guards the sample, which
// native_client reads from another thread.
struct BenchRuntime : velk::fw::Runtime {
  std::mutex m;
  Sample sample;
  std::promise<void> done;
  velk::Result<void> emit_event(std::string_view name, const Json& payload) override {
    // Other events of the connection are accepted and ignored; counting them would end the run
    // early and read fields they need not have.
    if (name != "DATA_CHANGED") return {};
    std::lock_guard l(m);
    sample.add(payload, now_us());
    // Equality, not >=, because a promise can be set only once: a push beyond the 20,000th is
    // still recorded but must not call set_value again.
    if (int(sample.seqs.size()) == kPushes) done.set_value();
    return {};
  }
  void focus_window(std::string_view) override {}
  [[noreturn]] void restart() override { std::abort(); }
  void exit(int) override {}
};

// Connects through the program's own client, asks for the burst and waits until the runtime has
// recorded it. A failed connection returns all zeros, which main reports as a missed target.
Figures native_client(const Server& server) {
  auto rt = std::make_shared<BenchRuntime>();
  velk::fw::ApplicationHandle app(rt);
  auto f = asio::co_spawn(
      velk::rt::task_pool(),
      [](std::string url, velk::fw::ApplicationHandle app) -> velk::rt::Task<velk::ClientPtr> {
        // The address and the handle come in as parameters, not captures: a coroutine copies its
        // parameters into its frame, while the closure is a temporary that is gone before the
        // coroutine has finished.
        auto c = co_await velk::connect_server(std::move(url), app, false);
        co_return c ? *c : nullptr;
      }(server.address(), app),
      asio::use_future);
  auto client = f.get();
  if (!client) return {};
  // The future is taken before the burst is requested, so the wait below has its handle whenever
  // the last push comes.
  auto done = rt->done.get_future();
  const auto started = now_us();
  server.control("push-burst", {{"count", kPushes}});
  if (done.wait_for(120s) != std::future_status::ready) std::fprintf(stderr, "native client: pushes missing\n");
  // After a timeout pushes may still be coming in, so the sample is copied under the lock that
  // emit_event takes.
  std::lock_guard l(rt->m);
  return figures(rt->sample, started);
}

}  // namespace

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  Server server;
  // The native path logs every push at INFO, as it does in use; its console copy goes nowhere here.
  std::fflush(stdout);
  // Standard output is flushed before the swap, so text already buffered goes to the real output;
  // descriptor 1 is kept in saved to be put back later.
  int saved = ::dup(1);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  Figures floor = plain_client(server);
  Figures native = native_client(server);
  // Flushed while descriptor 1 still points at /dev/null; otherwise leftover log text would come
  // out among the results.
  std::fflush(stdout);
  ::dup2(saved, 1);

  std::printf("push-relay: %d DATA_CHANGED pushes over loopback\n", kPushes);
  std::printf("  plain client (floor): %9.0f pushes/s  p99 delay %8.2f ms  received %zu  duplicates %zu\n", floor.rate,
              floor.p99_ms, floor.received, floor.duplicates);
  std::printf("  native connection:    %9.0f pushes/s  p99 delay %8.2f ms  received %zu  duplicates %zu\n",
              native.rate, native.p99_ms, native.received, native.duplicates);
  // A floor of 0 gives ratio 0 instead of a division by zero. With 100,000 pushes a second for the
  // floor and 60,000 for the native path the ratio is 0.60, which meets the target if none is lost
  // or repeated.
  const double ratio = floor.rate > 0 ? native.rate / floor.rate : 0;
  const bool ok = ratio >= 0.5 && native.received == std::size_t(kPushes) && native.duplicates == 0;
  std::printf("  ratio native/floor:   %9.2f  (target >= 0.50, none lost)  %s\n", ratio, ok ? "MET" : "NOT MET");
  return 0;
}
