// The native connection against the test server on loopback.
#include <regex>

#include "framework/json_depth.hpp"
#include "lib/log.hpp"
#include "network/client/frame_outline.hpp"
#include "network/client/status_events.hpp"
#include "network/client/startup_task.hpp"
#include "tests/support/connection_support.hpp"

namespace velk::conntest {
namespace {

using fw::Json;

// Copies the payloads of the status events in the order they were recorded, leaving other events
// out, so a test can compare the whole sequence by index.
std::vector<Json> status_payloads(RecordingRuntime& rt) {
  std::vector<Json> out;
  for (auto& e : rt.events_named(kStatusEvent)) out.push_back(e.payload);
  return out;
}

// New connections are refused before the open ones are dropped. In the other order a client could
// reconnect in the gap, and the server would not look stopped.
void stop(ServerProcess& s) {
  s.control("accepting", {{"on", false}});
  s.control("drop", {{"terminate", true}});
}

// ---- connect_server and send_command --------------------------------------------------------

TEST_F(ConnectionTest, ConnectsToAnAddressWithoutSchemeAndAnnouncesItAsGiven) {
  ServerProcess server;
  LogCapture log;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  // The address is kept exactly as given, while the HTTP base is derived from it by putting the
  // scheme in front.
  EXPECT_EQ((*client)->url, server.address());
  EXPECT_EQ((*client)->http_base_url, "http://" + server.address());

  // One "auth" frame only, checked as raw text: compact, keys in the order id, command, params,
  // and an id in the form of a random (version 4) UUID, whose third group starts with 4 and fourth
  // with 8, 9, a or b.
  auto auth = server.control("received", {{"command", "auth"}});
  ASSERT_EQ(auth.size(), 1u);
  static const std::regex form(
      R"(^\{"id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}","command":"auth","params":\{\}\}$)");
  EXPECT_TRUE(std::regex_match(auth[0]["raw"].get<std::string>(), form)) << auth[0]["raw"];

  auto payloads = status_payloads(*runtime);
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0].dump(), Json({{"connected", true}, {"url", server.address()}}).dump());
  auto st = stored_status();
  EXPECT_TRUE(st.connected);
  EXPECT_EQ(st.url, server.address());
  EXPECT_FALSE(st.error);

  auto first = log.lines_with("[Client] Connecting to server");
  // The log line holds both addresses: the one dialled, with its scheme, and the one that was
  // given.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find(server.ws_url()), std::string::npos);
  EXPECT_NE(first[0].find("original_url=\"" + server.address() + "\""), std::string::npos);
  EXPECT_EQ(log.lines_with("[Client] Authentication successful").size(), 1u);
}

// One scripted answer to "auth" and what becomes of the connection. In a reply, "$ID" stands for
// the id of the request being answered.
struct AuthCase {
  const char* name;
  Json reply;  // the scripted "auth" reply
  const char* error;  // nullptr: the connection succeeds
};

class AuthOutcome : public ConnectionTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthOutcome, DecidesTheConnection) {
  ServerProcess server;
  // The short auth bound keeps the silent cases quick, and it appears in the expected text, so 300
  // here and in the table must change together.
  set_client_timeouts(ClientTimeouts{.open = 2000ms, .auth = 300ms});
  server.control("script", {{"command", "auth"}, {"reply", GetParam().reply}});
  auto started = std::chrono::steady_clock::now();
  auto client = run(connect_server(server.address(), app, false));
  auto took = std::chrono::steady_clock::now() - started;
  if (GetParam().error) {
    ASSERT_FALSE(client.ok());
    EXPECT_EQ(client.error(), GetParam().error);
    // A failure may go unannounced here, but if a status was emitted, the last one must not say
    // connected.
    EXPECT_TRUE(status_payloads(*runtime).empty() ||
                status_payloads(*runtime).back()["connected"] == false);
    EXPECT_FALSE(stored_status().connected);
    // Tried once: a refused "auth" does not open the socket again.
    EXPECT_EQ(server.control("received", {{"command", "auth"}}).size(), 1u);
  } else {
    ASSERT_TRUE(client.ok()) << client.error();
    EXPECT_TRUE(stored_status().connected);
  }
  EXPECT_LT(took, 5s);
}

// Only the exact status "success" counts; a capital letter or a blank makes it a failure. The text
// comes from the error's message, or is "Unknown error" if there is none. A frame that is not a
// well-formed reply, with a fractional code or a numeric id, answers nothing, so the request runs
// into its timeout. The content of the result, even authenticated false, is not judged.
INSTANTIATE_TEST_SUITE_P(
    Replies, AuthOutcome,
    ::testing::Values(
        AuthCase{"success_without_result", Json{{"frame", {{"id", "$ID"}, {"status", "success"}}}}, nullptr},
        AuthCase{"authenticated_false_still_connects", Json{{"result", {{"authenticated", false}}}}, nullptr},
        AuthCase{"error_object", Json{{"error", {{"code", 401}, {"message", "Bad token"}}}}, "Bad token"},
        AuthCase{"capital_success_is_failure", Json{{"status", "Success"}}, "Unknown error"},
        AuthCase{"blank_around_success_is_failure", Json{{"status", " success"}}, "Unknown error"},
        AuthCase{"null_error", Json{{"frame", {{"id", "$ID"}, {"status", "error"}, {"error", nullptr}}}},
                 "Unknown error"},
        AuthCase{"silence_times_out", Json{{"noReply", true}}, "no reply to \"auth\" within 300 ms"},
        AuthCase{"malformed_error_is_no_reply",
                 Json{{"frame", {{"id", "$ID"}, {"status", "error"}, {"error", {{"code", 1.5}, {"message", "m"}}}}}},
                 "no reply to \"auth\" within 300 ms"},
        AuthCase{"numeric_id_is_no_reply", Json{{"frame", {{"id", 1}, {"status", "success"}}}},
                 "no reply to \"auth\" within 300 ms"},
        AuthCase{"socket_closed_before_reply", Json{{"close", 1000}}, "channel closed"}),
    [](const auto& i) { return std::string(i.param.name); });

// Ten tries have nine waits between them. They double from 1000 ms and are capped: after 16000
// would come 32000, so 30000 is used from the sixth wait on. The sleeper records the waits instead
// of spending them.
TEST_F(ConnectionTest, RetriesTenTimesOnItsScheduleThenAnswersTheLastError) {
  ServerProcess server;
  server.control("accepting", {{"on", false}});
  LogCapture log;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("refused"), std::string::npos) << client.error();
  EXPECT_EQ(sleeper.delays(),
            (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}));
  auto warns = log.lines_with("[Client] Connection attempt failed");
  ASSERT_EQ(warns.size(), 10u);
  // Index 9 is the tenth and last failure; it gets a warning but no "Retrying..." line.
  EXPECT_NE(warns[9].find("attempt=10"), std::string::npos);
  EXPECT_NE(warns[9].find("max_retries=10"), std::string::npos);
  auto retries = log.lines_with("[Client] Retrying...");
  ASSERT_EQ(retries.size(), 9u);
  EXPECT_NE(retries[5].find("retry_delay_ms=30000"), std::string::npos);
  // connect_server reports its final failure through its result alone: no event and no stored
  // address. Telling the pages is left to the caller.
  EXPECT_TRUE(runtime->events().empty());
  EXPECT_FALSE(stored_status().url);
}

TEST_F(ConnectionTest, ThirdAttemptSucceedsAfterTwoWaits) {
  ServerProcess server;
  server.control("accepting", {{"on", false}});
  // n counts the waits from 1, so the port opens during the second wait, after two failures and
  // before the third try.
  sleeper.on_sleep = [&](std::size_t n, auto) {
    if (n == 2) server.control("accepting", {{"on", true}});
  };
  LogCapture log;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_EQ(sleeper.delays(), (std::vector<std::int64_t>{1000, 2000}));
  EXPECT_EQ(log.lines_with("[Client] Connection attempt failed").size(), 2u);
  auto established = log.lines_with("[Client] WebSocket connection established");
  ASSERT_EQ(established.size(), 2u);
  EXPECT_NE(established[0].find("attempt=3"), std::string::npos);
}

// The server leaves the upgrade unanswered, so it takes the open bound to end each try. Ten tries
// of 100 ms last about a second; the schedule between them adds up to 151 s, which the 5 s check
// shows is not really waited.
TEST_F(ConnectionTest, StalledUpgradeFailsWithinTheOpenTimeout) {
  ServerProcess server;
  server.control("upgrade", {{"mode", "hang"}});
  set_client_timeouts(ClientTimeouts{.open = 100ms, .auth = 2000ms});
  auto started = std::chrono::steady_clock::now();
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("timeout"), std::string::npos) << client.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(sleeper.delays().size(), 9u);
}

// Nine waits mean that all ten tries were used: a refusal during the upgrade is retried, unlike a
// refused "auth", which ends the connect at the first try.
TEST_F(ConnectionTest, RefusedUpgradeCountsAsAFailedAttempt) {
  ServerProcess server;
  server.control("upgrade", {{"mode", "refuse"}});
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(sleeper.delays().size(), 9u);
}

TEST_F(ConnectionTest, RepliesFindTheirRequestsInAnyOrderAndAttachmentPathsAreRewritten) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  // Set before the requests go out, so that all three can be waiting at the same time and each
  // reply has to be matched to its request.
  server.control("hold-replies", {{"count", 3}});
  std::vector<std::future<Result<Json>>> answers;
  for (int i = 0; i < 3; ++i) {
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // parameters in its own frame but reaches captures through the lambda object, which is gone
    // after this statement.
    answers.push_back(start(
        [](ClientPtr c, Json params) -> rt::Task<Result<Json>> {
          co_return co_await send_command(*c, std::string("echo"), std::move(params));
        }(*client, Json{{"n", i}, {"file", fmt::format("/attachments/{}.pdf", i)}})));
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(answers[i].wait_for(10s), std::future_status::ready);
    auto r = answers[i].get();
    ASSERT_TRUE(r.ok()) << r.error();
    // The echoed n shows that each future got the answer to its own request. The path is made
    // absolute on the way: /attachments/0.pdf arrives with the server's HTTP address in front.
    EXPECT_EQ((*r)["n"], i);
    EXPECT_EQ((*r)["file"], fmt::format("http://{}/attachments/{}.pdf", server.address(), i));
  }
  auto echoes = server.control("received", {{"command", "echo"}});
  ASSERT_EQ(echoes.size(), 3u);
}

TEST_F(ConnectionTest, RequestsWaitingWhenTheSocketEndsAreReleased) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  server.control("script", {{"command", "echo"}, {"reply", {{"noReply", true}}}});
  auto pending = start([](ClientPtr c, Json params) -> rt::Task<Result<Json>> { co_return co_await send_command(*c, std::string("echo"), std::move(params)); }(*client, Json::object()));
  // Waits until the server has the request. If the socket were dropped earlier, the request might
  // be sent on a connection already ended, and the release of a waiting one would go untested.
  server.control("wait-command", {{"command", "echo"}});
  server.control("drop", {{"terminate", true}});
  ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
  auto r = pending.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "channel closed");
  // A later request on the ended connection answers at once.
  auto later = run(send_command(**client, std::string("echo"), Json::object()));
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error(), "channel closed");
}

// ---- read loop -------------------------------------------------------------------------------

TEST_F(ConnectionTest, PushesReachThePagesUnderTheirNamesAsTheyCame) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  // Started after the connect, so the counts below cover the three pushes alone.
  LogCapture log;
  server.control("raw", {{"text", R"({"event":"DATA_CHANGED","data":{"type":"BankPayment","b":[{"z":1,"y":2}],"a":null}})"}});
  server.control("raw", {{"text", R"({"data":1,"event":"NOTIFICATION"})"}});
  server.control("raw", {{"text", R"({"event":"TALLY_SYNC_DONE"})"}});
  ASSERT_TRUE(runtime->wait_count("TALLY_SYNC_DONE", 1));
  auto data = runtime->events_named("DATA_CHANGED");
  ASSERT_EQ(data.size(), 1u);
  // payload is the parsed value, whose keys Json sorts; text keeps the server's own order.
  EXPECT_EQ(data[0].payload.dump(), R"({"a":null,"b":[{"y":2,"z":1}],"type":"BankPayment"})");
  // The pages get the data's own text: nothing is rebuilt or reordered on the way.
  EXPECT_EQ(data[0].text, R"({"type":"BankPayment","b":[{"z":1,"y":2}],"a":null})");
  EXPECT_EQ(runtime->events_named("NOTIFICATION").at(0).payload, 1);
  // Missing data is relayed as null, and a bare number such as 1 is as acceptable as an object.
  EXPECT_TRUE(runtime->events_named("TALLY_SYNC_DONE").at(0).payload.is_null());
  EXPECT_EQ(log.lines_with("[Client] Received non-response message").size(), 3u);
  EXPECT_EQ(log.lines_with("[Client] Emitting to frontend").size(), 3u);
  // Each push's data is logged once, in the line that emits it.
  auto data_lines = log.lines_with("BankPayment");
  ASSERT_EQ(data_lines.size(), 1u) << log.text();
  EXPECT_NE(data_lines[0].find("[Client] Emitting to frontend event_name=DATA_CHANGED"), std::string::npos);
}

struct FrameCase {
  const char* name;
  const char* text;
  bool binary;
  const char* emitted;    // the event that must arrive, or nullptr: nothing
  const char* log_line;   // a line that must be logged, or nullptr
};

class MalformedFrame : public ConnectionTest, public ::testing::WithParamInterface<FrameCase> {};

// Sends one odd frame, then a well-formed push named SENTINEL. Its arrival shows both that the odd
// frame, sent first, has been dealt with and that the connection outlived it; without it, finding
// no event could just mean looking too early.
TEST_P(MalformedFrame, IsHandledWithoutHarm) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  const auto& c = GetParam();
  server.control("raw", {{"text", c.text}, {"binary", c.binary}});
  server.control("raw", {{"text", R"({"event":"SENTINEL"})"}});
  ASSERT_TRUE(runtime->wait_count("SENTINEL", 1));
  std::vector<std::string> names;
  for (auto& e : runtime->events())
    if (e.name != "SENTINEL" && e.name != kStatusEvent) names.push_back(e.name);
  EXPECT_EQ(runtime->events_named(kStatusEvent).size(), 1u);  // only the connect's own
  if (c.emitted) EXPECT_EQ(names, std::vector<std::string>{c.emitted});
  else EXPECT_TRUE(names.empty()) << names.front();
  ASSERT_TRUE(log.wait_for("event_name=SENTINEL"));  // the pipe has caught up
  if (c.log_line) {
    auto lines = log.lines_with(c.log_line);
    // The sentinel logs an "Emitting to frontend" line too, so its lines are left out before the
    // frame's own are counted.
    auto own = std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("SENTINEL") == std::string::npos; });
    EXPECT_EQ(own, 1) << log.text();
  }
  EXPECT_TRUE(stored_status().connected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MalformedFrame,
    ::testing::Values(
        FrameCase{"not_json", "{not json", false, nullptr, "[Client] Failed to parse message as JSON"},
        FrameCase{"array", R"([{"event":"A"}])", false, nullptr, "[Client] No 'event' field found in message"},
        FrameCase{"bare_text", R"("DATA_CHANGED")", false, nullptr, "[Client] No 'event' field found in message"},
        FrameCase{"event_is_number", R"({"event":5,"data":{}})", false, nullptr,
                  "[Client] No 'event' field found in message"},
        FrameCase{"event_is_object", R"({"event":{"name":"A"}})", false, nullptr,
                  "[Client] No 'event' field found in message"},
        FrameCase{"binary_push_ignored", R"({"event":"BINARY"})", true, nullptr, nullptr},
        FrameCase{"reply_to_nobody", R"({"id":"nobody","status":"success"})", false, nullptr,
                  "[Client] No 'event' field found in message"},
        FrameCase{"reply_to_nobody_with_event", R"({"id":"nobody","status":"success","event":"LATE"})", false,
                  "LATE", nullptr},
        FrameCase{"repeated_event_last_counts", R"({"event":"FIRST","event":"LAST"})", false, "LAST", nullptr},
        FrameCase{"name_with_blank", R"({"event":"DATA CHANGED"})", false, nullptr, "[Client] Emitting to frontend"},
        FrameCase{"name_with_dot", R"({"event":"a.b"})", false, nullptr, "[Client] Emitting to frontend"},
        FrameCase{"name_with_script", R"({"event":"x');alert(1);//"})", false, nullptr,
                  "[Client] Emitting to frontend"},
        FrameCase{"name_empty", R"({"event":""})", false, nullptr, "[Client] Emitting to frontend"},
        FrameCase{"name_allowed_marks", R"({"event":"a-b/c:d_E9"})", false, "a-b/c:d_E9", nullptr},
        FrameCase{"name_in_arabic_script", R"({"event":"تحديث_البيانات"})", false, "تحديث_البيانات", nullptr},
        FrameCase{"control_characters_escaped_in_log", "{\"event\":\"A\\nB\",\"x\":\"\x1b[31m\"}", false, nullptr,
                  "[Client] Received non-response message text={\"event\":\"A\\nB\",\"x\":\"\\u{1b}[31m\"}"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ConnectionTest, ServerTextCannotStartALogLine) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  server.control("raw", {{"text", "not json\n ERROR forged line"}});
  server.control("raw", {{"text", R"({"event":"SENTINEL"})"}});
  ASSERT_TRUE(runtime->wait_count("SENTINEL", 1));
  ASSERT_TRUE(log.wait_for("[Client] Emitting to frontend"));
  // The text sent holds a real line break. Were it logged unescaped, the part after it would stand
  // on a line without the message in front, and this check would catch it.
  for (auto& line : log.lines_with("forged line"))
    EXPECT_NE(line.find("[Client] Received non-response message"), std::string::npos) << line;
}

// A frame `depth` levels deep: `head`, then depth - 1 arrays one inside the other, then `tail`.
std::string nested_frame(const std::string& head, std::size_t depth, const std::string& tail = "}") {
  // depth counts the outer object, so it must be at least 1; with 0 the subtraction would wrap
  // round to a huge length. Depth 3 gives head, "[[", "]]" and tail.
  return head + std::string(depth - 1, '[') + std::string(depth - 1, ']') + tail;
}

struct DepthCase {
  const char* name;
  std::size_t depth;
  bool within;  // at most the limit: handled as usual
};

// The first two differ by a single level and so pin the limit exactly; the third would take a
// reader that recurses once per level a hundred thousand calls deep.
const auto kDepths = ::testing::Values(DepthCase{"at_the_limit", fw::kMaxJsonDepth, true},
                                       DepthCase{"one_past_the_limit", fw::kMaxJsonDepth + 1, false},
                                       DepthCase{"hundred_thousand", 100000, false});

// Shared check for frames at and past a limit: refusing one must cost that frame only, not the
// connection.
class FrameLimit : public ConnectionTest {
 protected:
  // The connection still stands: a request is answered and a push relayed.
  void expect_still_served(ServerProcess& server, ClientPtr client, LogCapture& log) {
    auto echo = run(send_command(*client, std::string("echo"), Json{{"n", 1}}));
    ASSERT_TRUE(echo.ok()) << echo.error();
    EXPECT_EQ((*echo)["n"], 1);
    server.control("raw", {{"text", R"({"event":"SENTINEL"})"}});
    ASSERT_TRUE(runtime->wait_count("SENTINEL", 1));
    // The push can be recorded before its log line is read back. Waiting for that line lets
    // callers count log lines right after this check.
    ASSERT_TRUE(log.wait_for("event_name=SENTINEL"));
    EXPECT_TRUE(stored_status().connected);
    EXPECT_EQ(runtime->events_named(kStatusEvent).size(), 1u);  // only the connect's own
  }
};

class NestedFrame : public FrameLimit, public ::testing::WithParamInterface<DepthCase> {};

// The refused push has to vanish with a single warning and without the usual line for a received
// push, so the one such line left belongs to the sentinel.
TEST_P(NestedFrame, PushIsRelayedWithinTheLimitAndDroppedWithOneWarningPastIt) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  const auto& c = GetParam();
  server.control("raw", {{"text", nested_frame(R"({"event":"DEEP","data":)", c.depth)}});
  expect_still_served(server, *client, log);
  auto deep = runtime->events_named("DEEP");
  ASSERT_EQ(deep.size(), c.within ? 1u : 0u);
  if (c.within) {
    EXPECT_TRUE(deep[0].payload.is_array());
  }
  auto warned = log.lines_with("[Client] Dropped message nested too deeply");
  ASSERT_EQ(warned.size(), c.within ? 0u : 1u) << log.text();
  if (!c.within) {
    EXPECT_NE(warned[0].find(" WARN "), std::string::npos) << warned[0];
    // The text before the arrays has 23 characters, the arrays have 2 * (depth - 1) and the
    // closing brace is 1, together 2 * depth + 22. At depth 129 that is 280.
    EXPECT_NE(warned[0].find(fmt::format("max_depth=128 bytes={}", 2 * c.depth + 22)), std::string::npos) << warned[0];
    EXPECT_EQ(log.lines_with("[Client] Received non-response message").size(), 1u) << "the sentinel's alone";
  }
}

TEST_P(NestedFrame, ReplyIsAnsweredWithinTheLimitAndFailsItsRequestPastIt) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  const auto& c = GetParam();
  // The id after the deep member: it is still found.
  server.control("script", {{"command", "echo"},
                            {"times", 1},
                            {"reply", {{"raw", nested_frame(R"({"status":"success","result":)", c.depth,
                                                            R"(,"id":"$ID"})")}}}});
  // "times" is 1, so the scripted reply is spent on this request and the echo in
  // expect_still_served gets an ordinary one. Past the limit the request must fail with an error
  // of its own: were the reply just dropped, the caller would be left waiting for it.
  auto r = run(send_command(**client, std::string("echo"), Json::object()));
  if (c.within) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_array());
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Reply nested deeper than 128 levels");
  }
  expect_still_served(server, *client, log);
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedFrame, kDepths, [](const auto& i) { return std::string(i.param.name); });

// A frame as wide as it is shallow: `values` empty objects in one array. Each costs a few bytes
// of text, and far more as a built value, here and in the pages.
struct WideCase {
  const char* name;
  std::size_t values;
  bool within;  // at most the element bound: handled as usual
};

// The frame, its event or status, and its array count as values beside the array's own.
const auto kWidths = ::testing::Values(WideCase{"at_the_limit", kMaxFrameElements - 3, true},
                                       WideCase{"one_past_the_limit", kMaxFrameElements - 2, false},
                                       WideCase{"sixteen_megabytes_of_empty_objects", (16u << 20) / 3 - 10, false});

// Text of an array of n empty objects: n = 2 gives [{},{}]. That is 2n characters for the objects,
// n - 1 commas and two brackets, so 3n + 1, which is what is reserved.
std::string empty_objects(std::size_t n) {
  std::string out = "[";
  out.reserve(3 * n + 1);
  for (std::size_t i = 0; i < n; ++i) out += i ? ",{}" : "{}";
  return out + "]";
}

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideFrame : public FrameLimit, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideFrame, PushCostsAboutItsSizeAndPastTheBoundIsDroppedWithOneWarning) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  const auto& c = GetParam();
  // Length of the frame the server will build: the empty frame plus 3n - 1 for n objects and their
  // commas. The largest case has 5592395 objects and 16777210 bytes, just under 16 MiB, so it is
  // the element bound and not the size bound that stops it.
  const std::size_t bytes = std::string(R"({"event":"WIDE","data":[]})").size() + (3 * c.values - 1);
  runtime->read_text = false;  // the record of the event would cost what the relay no longer does
  // Created before the push, so that growth covers receiving, checking and relaying it.
  PeakMemory peak;
  server.control("wide-push", {{"event", "WIDE"}, {"values", c.values}});
  if (c.within) ASSERT_TRUE(runtime->wait_count("WIDE", 1, 30s));
  else ASSERT_TRUE(log.wait_for("[Client] Dropped message with too many elements", 1, 30s)) << log.text();
  const std::size_t growth = peak.growth();
  std::printf("[ memory ] a push of %zu bytes (%zu values) raised the peak by %zu KiB; the floor is %zu KiB\n", bytes,
              c.values + 3, growth / 1024, (3 * bytes + (8 << 20)) / 1024);
  // Allows three times the frame's bytes plus 8 MiB, about 56 MiB for a frame of 16 MiB. Building
  // a Json value for each of its millions of objects would go past that.
  EXPECT_LT(growth, 3 * bytes + (8 << 20)) << "a push of " << bytes << " bytes";
  runtime->read_text = true;
  expect_still_served(server, *client, log);
  auto wide = runtime->events_named("WIDE");
  ASSERT_EQ(wide.size(), c.within ? 1u : 0u);
  if (c.within) {
    // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of text, as EXPECT_EQ
    // could.
    EXPECT_TRUE(wide[0].text == empty_objects(c.values)) << "relayed as it came";
  }
  auto warned = log.lines_with("[Client] Dropped message with too many elements");
  ASSERT_EQ(warned.size(), c.within ? 0u : 1u) << log.text();
  if (!c.within) {
    EXPECT_NE(warned[0].find(" WARN "), std::string::npos) << warned[0];
    EXPECT_NE(warned[0].find(fmt::format("max_elements={} bytes={}", kMaxFrameElements, bytes)), std::string::npos)
        << warned[0];
    EXPECT_EQ(log.lines_with("[Client] Received non-response message").size(), 1u) << "the sentinel's alone";
  }
}

// Takes the parameter type and helpers from WideFrame, but is a suite of its own, so it needs its
// own instantiation and does not run with kWidths.
class WideReply : public WideFrame {};

TEST_P(WideReply, IsAnsweredWithinTheBoundAndFailsItsRequestPastIt) {
  const auto& c = GetParam();
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  LogCapture log;
  // A reply has one value more than a push around its array: its id.
  const std::size_t values = c.values - 1;
  // Frame, status, result array and id make four values. With c.values at the maximum less 3, the
  // array gets the maximum less 4, and the sum is exactly the maximum; one more object is refused.
  server.control("script", {{"command", "echo"},
                            {"times", 1},
                            {"reply", {{"raw", R"({"status":"success","result":)" + empty_objects(values) +
                                                   R"(,"id":"$ID"})"}}}});
  const auto began = std::chrono::steady_clock::now();
  auto r = run(send_command(**client, std::string("echo"), Json::object()));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s) << "read in time linear in its size";
  if (c.within) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), values);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), fmt::format("Reply has more than {} elements", kMaxFrameElements));
  }
  expect_still_served(server, *client, log);
}

INSTANTIATE_TEST_SUITE_P(Widths, WideFrame, kWidths, [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Widths, WideReply,
                         ::testing::Values(WideCase{"at_the_limit", kMaxFrameElements - 3, true},
                                           WideCase{"one_past_the_limit", kMaxFrameElements - 2, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// Outside text that tries to start a log line of its own.
constexpr const char* kForged = "x\n01/01/26 00:00:00 ERROR fake";
// kForged as it must look in the log: a backslash and an n in place of the line break.
constexpr const char* kForgedEscaped = "x\\n01/01/26 00:00:00 ERROR fake";

struct ForgeryCase {
  const char* name;
  bool in_address;  // else in the server's refusal of "auth"
  const char* line;  // the log line that carries the text
};

void PrintTo(const ForgeryCase& c, std::ostream* os) { *os << c.name; }

class ForgedText : public ConnectionTest, public ::testing::WithParamInterface<ForgeryCase> {};

// The start-up task is used because it logs outside text from both sources, the configured address
// and the server's refusal. Each of its five attempts must fail, so waiting for "attempt 5/5"
// means that all five lines are in the log.
TEST_P(ForgedText, StaysInsideItsLine) {
  ServerProcess server;
  const auto& c = GetParam();
  std::string url = server.address();
  if (c.in_address) url += kForged;
  else server.control("script", {{"command", "auth"}, {"reply", {{"error", kForged}}}});
  LogCapture log;
  start_startup_connection(app, url);
  ASSERT_TRUE(log.wait_for("[App] Failed to connect to server (attempt 5/5)", 1, 20s));
  auto lines = log.lines_with(c.line);
  ASSERT_EQ(lines.size(), 5u) << log.text();
  EXPECT_NE(lines[0].find(kForgedEscaped), std::string::npos) << lines[0];
  // A line break that got through would put the forged date at the start of a line; inside a
  // genuine line it comes after other text.
  for (auto& line : log.lines_with("ERROR fake"))
    EXPECT_FALSE(line.starts_with("01/01/26")) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ForgedText,
    ::testing::Values(ForgeryCase{"configured_address", true, "[App] Attempting connection to server"},
                      ForgeryCase{"auth_refusal", false, "[App] Failed to connect to server"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ConnectionTest, FramesUpTo16MiBArriveAndLargerEndTheConnection) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  constexpr int kMax = 16 * 1024 * 1024;
  // size is the length of the whole frame, not of its data. The frame around BIG's data takes 25
  // bytes, so the text that arrives has 16777216 - 25 = 16777191. One byte more does not just lose
  // the push: it ends the connection, seen below as a status with connected false.
  server.control("sized-push", {{"event", "BIG"}, {"size", kMax}});
  ASSERT_TRUE(runtime->wait_count("BIG", 1, 30s));
  EXPECT_EQ(runtime->events_named("BIG")[0].payload.get_ref<const std::string&>().size(),
            std::size_t(kMax) - std::string(R"({"event":"BIG","data":""})").size());
  server.control("sized-push", {{"event", "TOO_BIG"}, {"size", kMax + 1}});
  ASSERT_TRUE(runtime->wait_for([](auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.name == kStatusEvent && e.payload["connected"] == false; });
  }, 30s));
  EXPECT_TRUE(runtime->events_named("TOO_BIG").empty());
}

// A message may take longer than the stall bound while its data keeps coming at the minimum rate.
TEST_F(ConnectionTest, ASlowButSteadyMessageOutlastsTheStallBound) {
  ServerProcess server;
  auto bounds = client_timeouts();
  bounds.frame = 300ms;
  set_client_timeouts(bounds);
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  // 96 KiB over about a second: three times the minimum rate, three times the bound.
  const int size = 96 * 1024;
  const auto began = std::chrono::steady_clock::now();
  // 98304 bytes in chunks of 2048 are 48 chunks, one every 20 ms: about 960 ms in all, with gaps
  // far shorter than the 300 ms bound.
  server.control("slow-push", {{"event", "SLOW"}, {"size", size}, {"chunk", 2048}, {"every", 20}});
  ASSERT_TRUE(runtime->wait_count("SLOW", 1, 10s));
  EXPECT_GT(std::chrono::steady_clock::now() - began, 600ms) << "not slow enough to show anything";
  EXPECT_EQ(runtime->events_named("SLOW")[0].payload.get_ref<const std::string&>().size(),
            std::size_t(size) - std::string(R"({"event":"SLOW","data":""})").size());
  EXPECT_TRUE(stored_status().connected);
  EXPECT_EQ(runtime->events_named(kStatusEvent).size(), 1u);  // only the connect's own
}

// A path that dies silently is found by the system: the socket to the server probes while it is
// quiet and gives up on data left unacknowledged, with the timings asked for.
TEST_F(ConnectionTest, SocketKeepsAliveWithTheTimingsAskedFor) {
  ServerProcess server;
  auto t = client_timeouts();
  // Three different values, so that swapping two of the options shows. With them a quiet, dead
  // peer is given up after about 7 + 4 * 3 = 19 s.
  t.keepalive_idle = 7s;
  t.keepalive_interval = 3s;
  t.keepalive_count = 4;
  set_client_timeouts(t);
  auto client = run(connect_server(server.address(), app, false));
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_TRUE(keeps_alive_as(server.port(), t));
}

TEST_F(ConnectionTest, LostConnectionIsReportedWithItsGivenAddress) {
  ServerProcess server;
  auto client = run(connect_server(server.address(), app, true));
  ASSERT_TRUE(client.ok()) << client.error();
  // A request left waiting: the read loop releases it as its last step.
  server.control("script", {{"command", "echo"}, {"reply", {{"noReply", true}}}});
  auto waiting = start([](ClientPtr c) -> rt::Task<Result<Json>> {
    co_return co_await send_command(*c, std::string("echo"), Json::object());
  }(*client));
  server.control("wait-command", {{"command", "echo"}});
  LogCapture log;
  // Forgets the status of the connect, so that the first one found below is the loss.
  runtime->clear();
  server.control("drop", {});
  ASSERT_TRUE(runtime->wait_count(kStatusEvent, 1));
  EXPECT_EQ(status_payloads(*runtime)[0].dump(), Json({{"connected", false}, {"url", server.address()}}).dump());
  // Polled, because the stored record may change slightly after the event is seen.
  ASSERT_TRUE(eventually([&] { return !stored_status().connected; }));
  auto st = stored_status();
  EXPECT_EQ(st.url, server.address());
  EXPECT_FALSE(st.error);
  EXPECT_TRUE(log.wait_for("[Client] WebSocket connection closed"));
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  auto released = waiting.get();
  ASSERT_FALSE(released.ok());
  EXPECT_EQ(released.error(), "channel closed");
  // Never put in place: nothing to bring back.
  EXPECT_TRUE(log.lines_with("[Client] Starting reconnection task").empty());
}

// The log says why a connection ended, not only that it did; whatever the peer does after its
// close, the connection then counts as lost and is brought back. A peer that keeps TCP open is
// cut off once the closing handshake's bound has run out; one that stalls, once its bound has.
struct CloseCase {
  const char* name;
  const char* control;
  Json body;
  const char* says;  // what the line carries after its message
  std::optional<int> answered = std::nullopt;  // the close code the peer receives, where it tells
  bool burst = false;                          // requests with large parameters are sent after the control
  std::optional<std::chrono::milliseconds> lost_within = std::nullopt;  // from the control to "not connected"
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosedConnection : public ConnectionTest, public ::testing::WithParamInterface<CloseCase> {};

// Follows one way of losing the connection from end to end: the cause, the log line, the release
// of waiting requests, the status shown to the pages and the reconnection.
TEST_P(ClosedConnection, LogsWhyAndIsBroughtBack) {
  ServerProcess server;
  auto bounds = client_timeouts();
  // Both bounds are cut to 300 ms, which is the figure quoted by the stall messages in the table.
  bounds.frame = bounds.write = 300ms;
  set_client_timeouts(bounds);
  // Connected through the command, which puts the client into the slot; a client from
  // connect_server alone is not brought back after a loss.
  ASSERT_EQ(call("set_server_url", {{"url", server.address()}}).kind, fw::Answer::Kind::Value);
  LogCapture log;
  runtime->clear();
  // Refused until the loss has been looked at, so the reconnection cannot hide it.
  server.control("accepting", {{"on", false}});
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(server.control(GetParam().control, GetParam().body), 1);
  // For the peers that keep sending, the loss itself is timed from just before the control; the
  // limit bounds the wait and is checked once more against the clock.
  if (const auto limit = GetParam().lost_within) {
    ASSERT_TRUE(runtime->wait_for([](auto& ev) {
      return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.name == kStatusEvent && e.payload["connected"] == false; });
    }, *limit)) << "still connected after " << limit->count() << " ms";
    EXPECT_LT(std::chrono::steady_clock::now() - began, *limit);
  }
  std::vector<std::future<Result<Json>>> burst;
  if (GetParam().burst) {
    // More than the socket buffers of both ends hold.
    const Json params = {{"pad", std::string(512 * 1024, 'x')}};
    // 32 requests of 512 KiB make 16 MiB that a peer which has stopped reading will not take, so
    // the client's writes get stuck.
    for (int i = 0; i < 32; ++i)
      burst.push_back(start([](ClientPtr c, Json p) -> rt::Task<Result<Json>> {
        co_return co_await send_command(*c, std::string("echo"), std::move(p));
      }(slot_client(), params)));
  }
  ASSERT_TRUE(log.wait_for("[Client] WebSocket connection closed")) << log.text();
  auto lines = log.lines_with("[Client] WebSocket connection closed");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(std::string("[Client] WebSocket connection closed ") + GetParam().says), std::string::npos)
      << lines[0];
  // Requests sent or still queued when the connection ends are answered with an error, not left
  // hanging.
  for (auto& request : burst) {
    ASSERT_EQ(request.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(request.get().error(), "channel closed");
  }
  if (GetParam().answered) {
    ASSERT_TRUE(eventually([&] { return !server.control("peer-close-answers").empty(); }));
    EXPECT_EQ(server.control("peer-close-answers"), Json::array({*GetParam().answered}));
  }
  // "reconnecting" is announced after a reconnection attempt has failed, so by now the client is
  // trying against the closed port.
  ASSERT_TRUE(runtime->wait_for([](auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.payload.contains("reconnecting"); });
  }));
  // The first status is the plain loss, with neither an error nor a reconnection mark.
  EXPECT_EQ(status_payloads(*runtime)[0], Json({{"connected", false}, {"url", server.address()}}));
  auto answer = call("get_server_connection_status", Json::object());
  ASSERT_EQ(answer.kind, fw::Answer::Kind::Text);
  auto status = Json::parse(answer.text);
  EXPECT_EQ(status["connected"], false) << answer.text;
  EXPECT_EQ(status["url"], server.address()) << answer.text;
  server.control("accepting", {{"on", true}});
  ASSERT_TRUE(runtime->wait_for([](auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.payload.contains("reconnected"); });
  }));
  EXPECT_TRUE(runtime->events_named("BAD").empty());
}

// Where a close frame was read or sent the line has a code; a stall has only a reason. 1005 stands
// for a close frame without a code, and a reason that is not UTF-8 is itself a protocol error,
// 1002. Line breaks in the server's reason are escaped. A reset that follows is added to the cause
// without replacing it. The last three peers send something every 100 ms, well within the 300 ms
// bound, so a different rule ends them; their expected texts stop before the part that varies.
INSTANTIATE_TEST_SUITE_P(
    Causes, ClosedConnection,
    ::testing::Values(
        CloseCase{"InvalidUtf8InATextFrame", "invalid-utf8-push", Json::object(),
                  R"(code=1007 reason="invalid UTF-8 in a text frame")"},
        CloseCase{"ServerCloseWithAReason", "drop", {{"code", 4001}, {"reason", "going\nдown"}},
                  R"(code=4001 reason="closed by the server: going\nдown")"},
        CloseCase{"ServerCloseWithoutAReason", "drop", {{"code", 1001}}, R"(code=1001 reason="closed by the server")"},
        CloseCase{"ServerCloseWithoutACode", "peer-close", Json::object(), R"(code=1005 reason="closed by the server")"},
        CloseCase{"PeerKeepsTcpAfterItsClose", "peer-close", {{"code", 4002}, {"reason", "bye"}, {"keepTcp", true}},
                  R"(code=4002 reason="closed by the server: bye")", 4002},
        CloseCase{"PeerKeepsTcpAfterTheClientFails", "peer-close", {{"invalidUtf8", true}, {"keepTcp", true}},
                  R"(code=1007 reason="invalid UTF-8 in a text frame")", 1007},
        CloseCase{"ServerCloseWithAReasonThatIsNotUtf8", "peer-close",
                  {{"code", 4003}, {"invalidUtf8Reason", true}, {"keepTcp", true}},
                  R"(code=1002 reason="invalid UTF-8 in a close frame")", 1002},
        CloseCase{"ServerCloseWithAReasonThatIsNotUtf8ThenAReset", "peer-close",
                  {{"code", 4003}, {"invalidUtf8Reason", true}, {"keepTcp", true}, {"reset", true}},
                  R"(code=1002 reason="invalid UTF-8 in a close frame, then Connection reset by peer")", 1002},
        CloseCase{"ServerCloseThenAReset", "peer-close", {{"code", 1001}, {"keepTcp", true}, {"reset", true}},
                  R"(code=1001 reason="closed by the server, then Connection reset by peer")", 1001},
        CloseCase{"ServerCloseWithAReasonThenAReset", "peer-close",
                  {{"code", 4004}, {"reason", "bye"}, {"keepTcp", true}, {"reset", true}},
                  R"(code=4004 reason="closed by the server: bye, then Connection reset by peer")", 4004},
        CloseCase{"PeerStallsWithinAFrame", "peer-stall", {{"what", "mid-frame"}},
                  R"(reason="the server stopped within a frame: no byte of it for 300 ms")"},
        CloseCase{"PeerStallsBetweenTheFragmentsOfAMessage", "peer-stall", {{"what", "mid-message"}},
                  R"(reason="the server stopped within a message: no fragment of it for 300 ms")"},
        CloseCase{"PeerStopsReadingDuringABurst", "peer-stall", {{"what", "reading"}},
                  R"(reason="the server took none of our data for 300 ms")", std::nullopt, true},
        // Never quiet for the frame bound, but the message never ends: cut from its first fragment.
        CloseCase{"PeerPingsWithinAMessage", "peer-stall", {{"what", "pings"}, {"every", 100}},
                  R"(reason="the server did not finish a message: 3 bytes of it in )", std::nullopt, false, 2000ms},
        CloseCase{"PeerSendsEmptyFragmentsWithinAMessage", "peer-stall", {{"what", "empty-fragments"}, {"every", 100}},
                  R"(reason="the server did not finish a message: 3 bytes of it in )", std::nullopt, false, 2000ms},
        CloseCase{"PeerTricklesAByteAtATime", "peer-stall", {{"what", "trickle"}, {"every", 100}},
                  R"(reason="the server did not finish a message: )", std::nullopt, false, 2000ms}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- start-up task and reconnection ----------------------------------------------------------

TEST_F(ConnectionTest, StartupTaskConnectsAtOnce) {
  ServerProcess server;
  LogCapture log;
  start_startup_connection(app, server.address());
  // The task puts the client into the slot once it has connected, so the slot shows success
  // without a fixed sleep.
  ASSERT_TRUE(eventually([&] { return slot_client() != nullptr; }));
  EXPECT_EQ(log.lines_with("(attempt 1/5): " + server.address()).size(), 1u);
  EXPECT_TRUE(log.wait_for("[App] Successfully connected to server"));
  EXPECT_TRUE(sleeper.delays().empty());
  EXPECT_EQ(status_payloads(*runtime).size(), 1u);
  EXPECT_TRUE(stored_status().connected);
}

TEST_F(ConnectionTest, StartupTaskGivesUpAfterFiveAttempts) {
  ServerProcess server;
  server.control("accepting", {{"on", false}});
  LogCapture log;
  start_startup_connection(app, server.address());
  ASSERT_TRUE(log.wait_for("[App] Failed to connect to server (attempt 5/5)", 1, 20s));
  // The last log line can come before the task's end; only after that are the list of waits and
  // the stored status final.
  ASSERT_TRUE(tasks_ended());
  std::vector<std::int64_t> own;
  for (auto d : sleeper.delays())
    if (d < 1000) own.push_back(d);
  // Its own waits (500 ms doubling) beside the ten-try schedules of each attempt.
  EXPECT_EQ(sleeper.delays().size(), 5u * 9u + 4u);
  // Each attempt spends nine waits of its own, the first at indexes 0 to 8, and the task's wait
  // follows at 9; ten places on comes the next, at 19, then 29 and 39. None follows the fifth
  // attempt, which makes 5 * 9 + 4 = 49.
  auto d = sleeper.delays();
  EXPECT_EQ(d[9], 500);
  EXPECT_EQ(d[19], 1000);
  EXPECT_EQ(d[29], 2000);
  EXPECT_EQ(d[39], 4000);
  EXPECT_EQ(log.lines_with("[App] Attempting connection to server").size(), 5u);
  // Giving up at start-up emits no event; the failure is found in the stored status, which has the
  // address and the error.
  EXPECT_TRUE(runtime->events().empty());
  EXPECT_EQ(slot_client(), nullptr);
  auto st = stored_status();
  EXPECT_FALSE(st.connected);
  EXPECT_EQ(st.url, server.address());
  EXPECT_TRUE(st.error);
}

TEST_F(ConnectionTest, ReconnectsAfterTheServerStopsAndReturns) {
  ServerProcess server;
  start_startup_connection(app, server.address());
  ASSERT_TRUE(eventually([&] { return slot_client() != nullptr; }));
  auto first = slot_client();
  LogCapture log;
  runtime->clear();
  // Two reconnection attempts fail (ten tries each), the third succeeds. The port reopens before
  // the loop goes on, however quickly its tries fail.
  int failures = 0;
  // Runs as each event is emitted. The loss itself has no "reconnecting" key, so the second match
  // is the second failed attempt, and the port opens before the third.
  runtime->on_emit = [&](std::string_view name, const Json& p) {
    if (name == kStatusEvent && p.contains("reconnecting") && ++failures == 2)
      server.control("accepting", {{"on", true}});
  };
  stop(server);
  ASSERT_TRUE(runtime->wait_for([](auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.payload.contains("reconnected"); });
  }, 20s));
  // The hook refers to failures and server, which are local to this test, so it must not outlive
  // them.
  runtime->on_emit = nullptr;
  auto payloads = status_payloads(*runtime);
  ASSERT_EQ(payloads.size(), 5u) << Json(payloads).dump();
  // Loss, two failures, the connect's own status, then the reconnected one. Each failure names the
  // wait that comes next: the first attempt is logged with 1000 ms and its failure announces 2000.
  EXPECT_EQ(payloads[0], Json({{"connected", false}, {"url", server.address()}}));
  EXPECT_EQ(payloads[1]["error"].get<std::string>().ends_with("Retrying in 2000 ms..."), true) << payloads[1];
  EXPECT_EQ(payloads[2]["error"].get<std::string>().ends_with("Retrying in 4000 ms..."), true) << payloads[2];
  EXPECT_EQ(payloads[1].dump().find(R"({"connected":false,"error":"Reconnection failed: )"), 0u);
  EXPECT_EQ(payloads[3], Json({{"connected", true}, {"url", server.address()}}));
  EXPECT_EQ(payloads[4].dump(), Json({{"connected", true}, {"reconnected", true}, {"url", server.address()}}).dump());
  auto attempts = log.lines_with("[Client] Attempting reconnection");
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_NE(attempts[0].find("retry_delay_ms=1000"), std::string::npos);
  EXPECT_NE(attempts[2].find("retry_delay_ms=4000"), std::string::npos);
  auto now = slot_client();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, first);
  EXPECT_TRUE(stored_status().connected);
  // The reconnected connection is itself brought back after a later loss.
  runtime->clear();
  server.control("drop", {});
  ASSERT_TRUE(runtime->wait_for([](auto& ev) {
    return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.payload.contains("reconnected"); });
  }, 20s));
}

TEST_F(ConnectionTest, ReplacedConnectionIsClosedAndGoesQuiet) {
  ServerProcess server;
  ASSERT_EQ(call("set_server_url", {{"url", server.address()}}).kind, fw::Answer::Kind::Value);
  // Shared by the old client and its read loop alone: gone once both have ended.
  std::weak_ptr<PendingRequests> old_loop = slot_client()->pending_requests;
  runtime->clear();
  // The same server under its full address: the two spellings make it possible to tell the
  // statuses of the old and the new connection apart.
  ASSERT_EQ(call("set_server_url", {{"url", server.ws_url()}}).kind, fw::Answer::Kind::Value);
  ASSERT_TRUE(eventually([&] { return old_loop.expired(); }));
  // Checks the server's side too: the replaced socket must be closed, or the push could reach the
  // client over both connections.
  ASSERT_TRUE(eventually([&] { return server.control("connections").size() == 1; }));
  server.control("push", {{"event", "DATA_CHANGED"}, {"data", {{"n", 1}}}});
  ASSERT_TRUE(runtime->wait_count("DATA_CHANGED", 1));
  // Once, and no status change for the old one: every status is the new connection's.
  EXPECT_EQ(runtime->events_named("DATA_CHANGED").size(), 1u);
  // A loss reported for the old connection would carry the other spelling and connected false, and
  // fail here.
  for (auto& p : status_payloads(*runtime)) EXPECT_EQ(p, status_connected(server.ws_url()));
  EXPECT_EQ(slot_client()->url, server.ws_url());
}

TEST_F(ConnectionTest, StaleReconnectionStandsDownForANewerAddress) {
  ServerProcess a, b;
  ASSERT_EQ(call("set_server_url", {{"url", a.address()}}).kind, fw::Answer::Kind::Value);
  LogCapture log;
  stop(a);
  // Makes certain that the reconnection loop for a is under way before the address changes.
  ASSERT_TRUE(log.wait_for("[Client] Reconnection attempt failed"));
  ASSERT_EQ(call("set_server_url", {{"url", b.address()}}).kind, fw::Answer::Kind::Value);
  // Opening a again gives the old loop the chance to succeed, so staying away has to be its own
  // decision.
  a.control("accepting", {{"on", true}});
  // The stale loop has ended: had it not stood down, it would have reached a first.
  ASSERT_TRUE(tasks_ended());
  EXPECT_EQ(slot_client()->url, b.address());
  EXPECT_TRUE(a.control("connections").empty());
  EXPECT_EQ(stored_status().url, b.address());
}

// ---- commands --------------------------------------------------------------------------------

TEST_F(ConnectionTest, SetServerUrlSavesTheAddressAfterConnecting) {
  ServerProcess server;
  // Set in the in-memory copy: the save has to write the whole record, not just the new address.
  state->app_config.value.db_path = "/data/db";
  auto answer = call("set_server_url", {{"url", server.address()}, {"client_id", "x"}});
  ASSERT_EQ(answer.kind, fw::Answer::Kind::Value) << answer.error;
  EXPECT_TRUE(answer.value.is_null());
  auto text = [&] {
    std::ifstream f(state->config_path);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  auto saved = Json::parse(text);
  EXPECT_EQ(saved["server_url"], server.address());
  EXPECT_EQ(saved["db_path"], "/data/db");
  EXPECT_EQ(state->app_config.value.server_url, server.address());
  EXPECT_EQ(slot_client()->url, server.address());
}

TEST_F(ConnectionTest, SetServerUrlFailureLeavesClientAndConfigurationAlone) {
  ServerProcess good, bad;
  ASSERT_EQ(call("set_server_url", {{"url", good.address()}}).kind, fw::Answer::Kind::Value);
  auto before = [&] {
    std::ifstream f(state->config_path);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  auto previous = slot_client();
  bad.control("accepting", {{"on", false}});
  runtime->clear();
  auto answer = call("set_server_url", {{"url", bad.address()}});
  ASSERT_EQ(answer.kind, fw::Answer::Kind::Error);
  EXPECT_TRUE(answer.error.starts_with("Failed to connect to server: ")) << answer.error;
  // The answer is the connection's own error behind a prefix. The bare error is what the event and
  // the stored status must carry.
  std::string err = answer.error.substr(std::string("Failed to connect to server: ").size());
  auto payloads = status_payloads(*runtime);
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0].dump(), Json({{"connected", false}, {"error", err}, {"url", bad.address()}}).dump());
  auto st = stored_status();
  EXPECT_FALSE(st.connected);
  // Status and slot part ways here: the status tells of the failed address, while the previous
  // client stays in the slot and the configuration keeps the working address.
  EXPECT_EQ(st.url, bad.address());
  EXPECT_EQ(st.error, err);
  EXPECT_EQ(slot_client(), previous);
  EXPECT_EQ(state->app_config.value.server_url, good.address());
  auto after = [&] {
    std::ifstream f(state->config_path);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  EXPECT_EQ(after, before);
}

TEST_F(ConnectionTest, SetServerUrlRefusesAMissingAddress) {
  auto answer = call("set_server_url", {{"client_id", "x"}});
  ASSERT_EQ(answer.kind, fw::Answer::Kind::Error);
  EXPECT_NE(answer.error.find("url"), std::string::npos);
}

struct FileUrlCase {
  const char* name;
  const char* given;  // "%" stands for host:port
  const char* file;
  const char* answer;  // "%" stands for host:port; nullptr: "Not connected to server"
};

class GetFileUrl : public ConnectionTest, public ::testing::WithParamInterface<FileUrlCase> {};

TEST_P(GetFileUrl, AnswersTheDocumentAddress) {
  ServerProcess server;
  auto fill = [&](std::string s) {
    // Replaces the first % only. The port is known only at run time, and later marks, such as the
    // %20 in an expected address, must stay.
    if (auto p = s.find('%'); p != std::string::npos) s.replace(p, 1, server.address());
    return s;
  };
  // An empty given means that no connection is made, so the command runs without a client.
  if (*GetParam().given) {
    ASSERT_EQ(call("set_server_url", {{"url", fill(GetParam().given)}}).kind, fw::Answer::Kind::Value);
  }
  auto answer = call("get_file_url", {{"fileName", GetParam().file}});
  if (GetParam().answer) {
    ASSERT_EQ(answer.kind, fw::Answer::Kind::Value) << answer.error;
    EXPECT_EQ(answer.value, fill(GetParam().answer));
  } else {
    ASSERT_EQ(answer.kind, fw::Answer::Kind::Error);
    EXPECT_EQ(answer.error, "Not connected to server");
  }
}

// The address must have been given with a scheme, in capitals or not: without one the command
// answers "Not connected to server" even though a client is connected. In the path a blank becomes
// %20 and # becomes %23, while the slash between segments stays.
INSTANTIATE_TEST_SUITE_P(
    Addresses, GetFileUrl,
    ::testing::Values(FileUrlCase{"no_client", "", "INV-1.pdf", nullptr},
                      FileUrlCase{"ws_address", "ws://%/ws", "INV-1.pdf", "http://%/attachments/INV-1.pdf"},
                      FileUrlCase{"without_scheme", "%", "INV-1.pdf", nullptr},
                      FileUrlCase{"segments_encoded", "ws://%/ws", "2024/a b#1.pdf",
                                  "http://%/attachments/2024/a%20b%231.pdf"},
                      FileUrlCase{"scheme_in_capitals", "WS://%/ws", "a.pdf", "http://%/attachments/a.pdf"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ConnectionTest, StatusCommandAnswersTheStoredRecord) {
  auto answer = call("get_server_connection_status", {{"client_id", "x"}});
  ASSERT_EQ(answer.kind, fw::Answer::Kind::Text);
  EXPECT_EQ(answer.text, R"({"connected":false,"url":null,"error":null})");
  // The record has a fixed order of keys and writes null for what is absent, unlike the event
  // payloads, which leave such keys out.
  EXPECT_EQ(connection_status_json(ConnectionStatus{}), R"({"connected":false,"url":null,"error":null})");
  EXPECT_EQ(connection_status_json(ConnectionStatus{.connected = true, .url = "a\"b\\c", .error = std::nullopt}),
            R"({"connected":true,"url":"a\"b\\c","error":null})");
}

// Json keeps object keys sorted, so these texts do not depend on the order in which the functions
// set them. error appears only in the failed and reconnecting payloads, and the latter builds it
// from the cause and the next wait.
TEST(StatusPayloads, CarryTheirKeysSorted) {
  EXPECT_EQ(status_connected("u").dump(), R"({"connected":true,"url":"u"})");
  EXPECT_EQ(status_lost("u").dump(), R"({"connected":false,"url":"u"})");
  EXPECT_EQ(status_reconnected("u").dump(), R"({"connected":true,"reconnected":true,"url":"u"})");
  EXPECT_EQ(status_reconnecting("u", "e", 4000).dump(),
            R"({"connected":false,"error":"Reconnection failed: e. Retrying in 4000 ms...","reconnecting":true,"url":"u"})");
  EXPECT_EQ(status_failed("u\"", "e").dump(), R"({"connected":false,"error":"e","url":"u\""})");
}

}  // namespace
}  // namespace velk::conntest
