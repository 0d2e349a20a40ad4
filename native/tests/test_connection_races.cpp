// Connections that end while they are being put in place, and attempts that a newer one supersedes.
#include <algorithm>

#include "network/client/startup_task.hpp"
#include "network/client/status_events.hpp"
#include "tests/support/connection_support.hpp"

namespace velk::conntest {
namespace {

using fw::Json;

std::size_t reconnections(const std::vector<Event>& ev) {
  return std::size_t(std::count_if(ev.begin(), ev.end(), [](const Event& e) {
    return e.name == kStatusEvent && e.payload.contains("reconnected");
  }));
}

// Who puts the connection that the server closes right after its "auth" reply into place.
enum class Maker { StartupTask, SetServerUrl, ReconnectionLoop };

struct ClosedCase {
  const char* name;
  Maker maker;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedRightAfterAuth : public ConnectionTest, public ::testing::WithParamInterface<ClosedCase> {};

// The close races the hand-over of the client: whichever comes first, the end must be noticed,
// stored and brought back. Many rounds, so both orders occur.
TEST_P(ClosedRightAfterAuth, IsNoticedAndBroughtBack) {
  constexpr int kRounds = 40;
  const auto& c = GetParam();
  ServerProcess server;
  if (c.maker == Maker::ReconnectionLoop) {
    start_startup_connection(app, server.address());
    ASSERT_TRUE(eventually([&] { return slot_client() != nullptr && stored_status().connected; }));
  }
  for (int round = 0; round < kRounds; ++round) {
    runtime->clear();
    server.control("script", {{"command", "auth"}, {"reply", {{"terminateAfter", true}}}, {"times", 1}});
    switch (c.maker) {
      case Maker::StartupTask: start_startup_connection(app, server.address()); break;
      case Maker::SetServerUrl:
        ASSERT_EQ(call("set_server_url", {{"url", server.address()}}).kind, fw::Answer::Kind::Value);
        break;
      case Maker::ReconnectionLoop: server.control("drop", {{"terminate", true}}); break;
    }
    ASSERT_TRUE(runtime->wait_for([&](auto& ev) { return reconnections(ev) >= 1; }, 5s))
        << "round " << round << ": the closed connection was never brought back";
    // In the end one live connection is in place and said to be: a push on it arrives.
    int seq = 0;
    ASSERT_TRUE(eventually([&] {
      auto conns = server.control("connections");
      if (!stored_status().connected || slot_client() == nullptr || conns.size() != 1 || conns[0]["authed"] != true)
        return false;
      Json mark = {{"round", round}, {"seq", ++seq}};
      server.control("push", {{"event", "ROUND"}, {"data", mark}});
      return runtime->wait_for([&](auto& ev) {
        return std::any_of(ev.begin(), ev.end(), [&](auto& e) { return e.name == "ROUND" && e.payload == mark; });
      }, 200ms);
    })) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Makers, ClosedRightAfterAuth,
    ::testing::Values(ClosedCase{"startup_task", Maker::StartupTask},
                      ClosedCase{"set_server_url", Maker::SetServerUrl},
                      ClosedCase{"reconnection_loop", Maker::ReconnectionLoop}),
    [](const auto& i) { return std::string(i.param.name); });

// An attempt that has its "auth" reply when a newer connection is put in place: its own status
// store comes after the newer one's and must not replace it.
struct SupersededCase {
  const char* name;
  bool by_reconnection;  // else by the start-up task
};

void PrintTo(const SupersededCase& c, std::ostream* os) { *os << c.name; }

class SupersededAttempt : public ConnectionTest, public ::testing::WithParamInterface<SupersededCase> {};

TEST_P(SupersededAttempt, LeavesTheNewerConnectionsStatus) {
  ServerProcess server;
  const std::string older = server.address(), newer = server.ws_url();
  if (GetParam().by_reconnection) {
    start_startup_connection(app, older);
    ASSERT_TRUE(eventually([&] { return slot_client() != nullptr && stored_status().connected; }));
  }
  // The older attempt announces itself; right then set_server_url puts the newer one in place.
  std::atomic<bool> armed{true};
  std::atomic<bool> replaced{false};
  runtime->on_emit = [&](std::string_view name, const Json& p) {
    if (name != kStatusEvent || p != status_connected(older) || !armed.exchange(false)) return;
    replaced = call("set_server_url", {{"url", newer}}).kind == fw::Answer::Kind::Value;
  };
  if (GetParam().by_reconnection) server.control("drop", {});
  else start_startup_connection(app, older);
  ASSERT_TRUE(eventually([&] { return replaced.load(); }));
  ASSERT_TRUE(tasks_ended());  // the older attempt has stored whatever it would store
  runtime->on_emit = nullptr;
  auto st = stored_status();
  EXPECT_TRUE(st.connected);
  EXPECT_EQ(st.url, newer);
  EXPECT_EQ(slot_client()->url, newer);
}

INSTANTIATE_TEST_SUITE_P(Attempts, SupersededAttempt,
                         ::testing::Values(SupersededCase{"startup_task", false},
                                           SupersededCase{"reconnection_loop", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velk::conntest
