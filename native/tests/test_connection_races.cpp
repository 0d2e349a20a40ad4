// Connections that end while they are being put in place, and attempts that a newer one supersedes.
#include <algorithm>

#include "network/client/startup_task.hpp"
#include "network/client/status_events.hpp"
#include "test_connection_support.hpp"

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

}  // namespace
}  // namespace velk::conntest
