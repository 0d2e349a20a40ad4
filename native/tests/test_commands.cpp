// The native command table: names, argument errors and the four commands it holds itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/command_table.hpp"
#include "lib/system_commands.hpp"

namespace velk {
namespace {

struct Call {
  // What dispatch_command returned, which is separate from whether an answer came.
  bool known = false;
  std::optional<fw::Answer> answer;
};

Call call(const std::string& name, const Json& args) {
  Call c;
  // Shared with the callback, because a command may keep a copy of the responder beyond this
  // function and a reference to a local variable would then dangle.
  auto sink = std::make_shared<std::optional<fw::Answer>>();
  {
    // The inner block destroys this responder before the result is read. If no copy is left, an
    // unanswered one reports its error at that point, so even an unknown name leaves an answer in
    // the sink.
    Responder r([sink](fw::Answer a) { *sink = std::move(a); });
    c.known = dispatch_command(ApplicationHandle(), name, args, r);
  }
  // Takes what has arrived by now. An answer given later still lands in the sink but is not seen
  // by the test.
  c.answer = *sink;
  return c;
}

TEST(CommandTable, HoldsTheThirteenNamesExactly) {
  std::vector<std::string> names;
  for (auto& e : command_table()) names.emplace_back(e.name);
  // Comparing vectors fixes the order of the table as well as its names.
  EXPECT_EQ(names, (std::vector<std::string>{"log_message", "restart_app", "get_local_ip", "get_server_port",
                                             "get_file_url", "read_file_bytes", "download_update",
                                             "get_updater_info", "launch_installer", "get_app_config",
                                             "save_app_config", "set_server_url",
                                             "get_server_connection_status"}));
}

TEST(CommandTable, NamesAreCaseSensitiveAndExact) {
  // No trimming, case folding or swapping of dashes and underscores takes place before the lookup.
  for (const char* name : {"Log_message", "log_message ", " log_message", "LOG_MESSAGE", "log-message", ""})
    EXPECT_FALSE(call(name, Json::object()).known) << '"' << name << '"';
}

struct ArgCase {
  const char* name;
  Json args;
  std::optional<std::string> error;  // nullopt: answers null
};
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }


class LogMessageArgs : public testing::TestWithParam<ArgCase> {};

TEST_P(LogMessageArgs, AnswersNullOrTheArgumentError) {
  auto c = call("log_message", GetParam().args);
  ASSERT_TRUE(c.known);
  ASSERT_TRUE(c.answer);
  if (GetParam().error) {
    // Must stop the test on a mismatch, since the error text means something only for an answer of
    // this kind.
    ASSERT_EQ(c.answer->kind, fw::Answer::Kind::Error);
    EXPECT_EQ(c.answer->error, *GetParam().error);
  } else {
    ASSERT_EQ(c.answer->kind, fw::Answer::Kind::Value) << c.answer->error;
    EXPECT_TRUE(c.answer->value.is_null());
  }
}

// Arguments are read in order, so when both are missing the error names level. A level outside the
// known ones is accepted, but one of the wrong type is not, and null counts as a wrong type and
// not as a missing key.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogMessageArgs,
    testing::Values(
        ArgCase{"info", {{"level", "info"}, {"message", "x"}}, std::nullopt},
        ArgCase{"unknown_level_is_info", {{"level", "warning"}, {"message", "x"}}, std::nullopt},
        ArgCase{"extra_keys_ignored", {{"level", "error"}, {"message", "x"}, {"client_id", "c"}}, std::nullopt},
        ArgCase{"missing_message",
                {{"level", "info"}},
                "invalid args `message` for command `log_message`: command log_message missing required key message"},
        ArgCase{"missing_both",
                Json::object(),
                "invalid args `level` for command `log_message`: command log_message missing required key level"},
        ArgCase{"level_not_text",
                {{"level", 3}, {"message", "x"}},
                "invalid args `level` for command `log_message`: invalid type: integer `3`, expected a string"},
        ArgCase{"message_null",
                {{"level", "info"}, {"message", nullptr}},
                "invalid args `message` for command `log_message`: invalid type: null, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetServerPort, AnswersPortUncheckedOr2577) {
  const char* saved = std::getenv("PORT");
  // Copied into a string because the pointer from getenv may no longer be valid once the variable
  // is changed.
  std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
  unsetenv("PORT");
  EXPECT_EQ(call("get_server_port", Json::object()).answer->value, "2577");
  // Text that is not a number is passed on as it stands. Only a variable that is unset or not
  // valid UTF-8, as below, gives 2577.
  setenv("PORT", "abc", 1);
  EXPECT_EQ(call("get_server_port", Json::object()).answer->value, "abc");
  setenv("PORT", "\xff\xfe", 1);
  EXPECT_EQ(call("get_server_port", Json::object()).answer->value, "2577");
  // Puts back what was there, including the state of not being set, so that later tests in this
  // process see the same environment.
  if (keep) setenv("PORT", keep->c_str(), 1);
  else unsetenv("PORT");
}

TEST(GetLocalIp, DefaultRouteInterfacesInTableOrder) {
  // Laid out like Linux's /proc/net/route. A destination of all zeros marks a default route, so
  // eth1 is left out. eth0 has two such lines but is listed once, at its first place; the metrics
  // of 100, 600 and 200 play no part.
  const char* table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth1\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n";
  EXPECT_EQ(default_route_interfaces(table), (std::vector<std::string>{"eth0", "wlan0"}));
  EXPECT_TRUE(default_route_interfaces("Iface\tDestination\n").empty());
  EXPECT_TRUE(default_route_interfaces("").empty());
}

TEST(GetLocalIp, NeverFails) {
  auto c = call("get_local_ip", Json::object());
  // Checked as a value of type string and nothing more, since the address depends on the machine
  // and there may be no network at all.
  ASSERT_EQ(c.answer->kind, fw::Answer::Kind::Value);
  EXPECT_TRUE(c.answer->value.is_string());
}

TEST(Responder, AnswersExactlyOnceEvenWhenDropped) {
  int answers = 0;
  std::string last;
  {
    Responder r([&](fw::Answer a) {
      ++answers;
      last = a.kind == fw::Answer::Kind::Error ? a.error : a.value.dump();
    });
    // Copies share one answered state: resolving the copy uses it up, and the reject on the
    // original is ignored.
    Responder copy = r;
    copy.resolve(1);
    r.reject("second");
  }
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(last, "1");
  {
    // Goes out of scope unanswered, which triggers the callback with an error. The counter
    // therefore moves from 1 to 2.
    Responder dropped([&](fw::Answer a) {
      ++answers;
      last = a.error;
    });
  }
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(last, "command ended without an answer");
}

}  // namespace
}  // namespace velk
