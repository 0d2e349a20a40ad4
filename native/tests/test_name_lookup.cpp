// Name look-ups inside an attempt's deadline, with a look-up put in that hangs.
#include <set>

#include <fmt/format.h>

#include "network/client/name_lookup.hpp"
#include "tests/support/connection_support.hpp"

namespace velk::conntest {
namespace {

using fw::Json;
namespace asio = boost::asio;

// Answers "fast.test" with loopback at once; any other name hangs until the test ends.
class HangingLookup {
 public:
  // state_ is declared last but has a default initializer, so it already exists when this body
  // runs. The lambda keeps its own shared_ptr to it, so a look-up still blocked on another thread
  // can go on using the mutex and flag after this object is gone.
  HangingLookup() {
    set_name_lookup([s = state_](const std::string& host, const std::string& port) -> Result<Endpoints> {
      std::unique_lock l(s->m);
      // Recorded before the name is examined, so wait_asked() sees a host even though its look-up
      // is about to block.
      s->asked.insert(host);
      s->cv.notify_all();
      if (host == "fast.test")
        return Endpoints{asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), std::stoi(port))};
      // Waiting gives up the mutex, which lets other look-ups and asked() run while this one
      // hangs.
      s->cv.wait(l, [&] { return s->released; });
      return fail("Host not found (authoritative)");
    });
  }
  // The hook is replaced first, then the blocked look-ups are released; they wake with an error
  // and no endpoints.
  ~HangingLookup() {
    set_name_lookup({});
    std::lock_guard l(state_->m);
    state_->released = true;
    state_->cv.notify_all();
  }
  bool asked(const std::string& host) {
    std::lock_guard l(state_->m);
    return state_->asked.contains(host);
  }
  // Gives up after 10 s and returns false, so a look-up that never starts fails the test instead
  // of stalling it.
  bool wait_asked(const std::string& host) {
    std::unique_lock l(state_->m);
    return state_->cv.wait_for(l, 10s, [&] { return state_->asked.contains(host); });
  }

 private:
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::set<std::string> asked;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(ConnectionTest, HangingLookupEndsEachAttemptAtItsDeadline) {
  HangingLookup lookup;
  set_client_timeouts(ClientTimeouts{.open = 200ms, .auth = 2000ms});
  LogCapture log;
  auto started = std::chrono::steady_clock::now();
  auto client = run(connect_server("ws://hangs.test:2577/ws", app, false), 60s);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error(), "The socket was closed due to a timeout");
  // Ten attempts of 200 ms each, not ten look-ups' worth of waiting.
  EXPECT_GE(took, 10 * 200ms);
  // Ten attempts of 200 ms need at least 2 s; the slack puts the ceiling at 7 s, well inside the
  // 60 s given to run().
  EXPECT_LT(took, 10 * 200ms + 5s);
  auto failed = log.lines_with("[Client] Connection attempt failed");
  ASSERT_EQ(failed.size(), 10u);
  EXPECT_NE(failed[0].find("error=\"The socket was closed due to a timeout\""), std::string::npos) << failed[0];
}

struct BesideCase {
  const char* name;
  const char* host;  // the attempt made while another's look-up hangs
  // False where the host must reach the socket without any look-up, as an address literal does.
  bool looked_up;
};

void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

class BesideAHangingLookup : public ConnectionTest, public ::testing::WithParamInterface<BesideCase> {};

TEST_P(BesideAHangingLookup, AnAttemptIsNotHeldBack) {
  ServerProcess server;
  HangingLookup lookup;
  set_client_timeouts(ClientTimeouts{.open = 10'000ms, .auth = 2000ms});
  auto hanging = start(connect_server("ws://hangs.test:2577/ws", app, false));
  // The second attempt has to start only once the first is known to be stuck; otherwise the two
  // might not overlap and the timing would prove nothing.
  ASSERT_TRUE(lookup.wait_asked("hangs.test"));
  const auto& c = GetParam();
  auto started = std::chrono::steady_clock::now();
  auto client = run(connect_server(fmt::format("ws://{}:{}/ws", c.host, server.port()), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  // The bound is far below the 10 s open timeout, so an attempt queued behind the stuck look-up
  // could not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(lookup.asked(c.host), c.looked_up);
  EXPECT_EQ(hanging.wait_for(0ms), std::future_status::timeout);  // still hanging meanwhile
}

INSTANTIATE_TEST_SUITE_P(Attempts, BesideAHangingLookup,
                         ::testing::Values(BesideCase{"ip_literal", "127.0.0.1", false},
                                           BesideCase{"another_name", "fast.test", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velk::conntest
