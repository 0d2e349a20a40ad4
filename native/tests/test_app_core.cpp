// The platform-free half of the framework without a window: page calls, listener counts, event
// batching, byte answers and navigation, over a platform that records what it is asked.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/app_core.hpp"
#include "framework/bridge.hpp"

namespace velk::fw {
namespace {

// The main thread is whoever calls run(); posts from any thread queue up until then.
struct FakePlatform : Platform {
  // Guards soon and later, which emitters on other threads fill through post and post_after. The
  // recorded batches, notifications and calls take no lock, so they belong to the thread that
  // drives run().
  std::mutex m;
  std::deque<std::function<void()>> soon;
  // The delay is recorded and not waited for, so a test can check what was asked for and then fire
  // it with run(true).
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> later;
  std::vector<std::string> batches;
  std::vector<std::string> notifications;
  std::vector<std::string> calls;  // focus, quit <code>

  void post(std::function<void()> fn) override {
    std::lock_guard lock(m);
    soon.push_back(std::move(fn));
  }
  void post_after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard lock(m);
    later.emplace_back(delay, std::move(fn));
  }
  // Runs what is due now; with timers, also what waits for a delay.
  void run(bool timers = false) {
    // Takes one function per pass and lets go of the lock before calling it. The function may
    // itself post, and post takes the same non-recursive mutex, so calling it under the lock would
    // deadlock. Work posted by a running function is picked up in the same run.
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(m);
        // Delayed work becomes due only once nothing else is waiting. All of it moves over in the
        // order it was added, whatever the delays: entries of 60000 ms and then 4 ms run in that
        // order. Timers set by functions running here are also fired before run(true) returns.
        if (soon.empty() && timers && !later.empty()) {
          for (auto& [d, f] : later) soon.push_back(std::move(f));
          later.clear();
        }
        // The only way out is an empty queue. Without timers, entries in later stay there for the
        // test to inspect.
        if (soon.empty()) return;
        fn = std::move(soon.front());
        soon.pop_front();
      }
      fn();
    }
  }
  std::size_t waiting_soon() {
    std::lock_guard lock(m);
    return soon.size();
  }

  void dispatch_to_page(const std::string& batch) override { batches.push_back(batch); }
  std::string framework_version() const override { return "fake 1.2.3"; }
  void show_notification(const std::string& app, const std::string& title, const std::string& body) override {
    notifications.push_back(app + "|" + title + "|" + body);
  }
  // Only the https prefix succeeds, so a file address yields the fixed error text that the
  // shell_open_refused case expects back.
  Result<void> shell_open(std::string_view uri) override {
    if (uri.starts_with("https://")) return {};
    return fail("shell open refused");
  }
  // Echoing the kind shows which part of the command name arrives here: "dialog|save" comes in as
  // "save".
  Answer run_dialog(std::string_view kind, const Json&) override { return Answer::ok(std::string(kind)); }
  void focus_window() override { calls.push_back("focus"); }
  void quit(int code) override { calls.push_back("quit " + std::to_string(code)); }
  // The signature promises not to return, so a test that got here would end the whole process.
  [[noreturn]] void restart(const std::vector<std::string>&) override { std::abort(); }
};

// ---- listener counts and batching --------------------------------------------------------

struct ListenStep {
  const char* op;  // "listen", "unlisten", "clear"
  // Checked straight after its own step, so a sequence pins each state on the way and not just the
  // last one.
  bool listened_after;
};
struct ListenCase {
  const char* name;
  std::vector<ListenStep> steps;
};
void PrintTo(const ListenCase& c, std::ostream* os) { *os << c.name; }

class Listeners : public testing::TestWithParam<ListenCase> {};

TEST_P(Listeners, CountPerName) {
  ListenerCounts counts;
  int i = 0;
  for (const auto& s : GetParam().steps) {
    std::string op = s.op;
    // Anything other than the two spelled-out words falls through to clear, so a mistyped step
    // would silently forget all listeners.
    if (op == "listen") counts.listen("DATA_CHANGED");
    else if (op == "unlisten") counts.unlisten("DATA_CHANGED");
    else counts.clear();
    EXPECT_EQ(counts.listened("DATA_CHANGED"), s.listened_after) << "after step " << i;
    // A second name that is never registered must stay unheard through every step, clear included.
    EXPECT_FALSE(counts.listened("OTHER"));
    ++i;
  }
}

// Listeners are counted, not flagged: after two listens the first unlisten still leaves the name
// heard. In the below-zero case two unlistens come first and one listen must then be enough; a
// count that had sunk to -2 would only rise to -1 and the name would stay unheard.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Listeners,
    testing::Values(ListenCase{"one_listener", {{"listen", true}, {"unlisten", false}}},
                    ListenCase{"two_listeners_one_left", {{"listen", true}, {"listen", true}, {"unlisten", true},
                                                          {"unlisten", false}}},
                    ListenCase{"unlisten_never_goes_below_zero",
                               {{"unlisten", false}, {"unlisten", false}, {"listen", true}}},
                    ListenCase{"new_document_forgets_all", {{"listen", true}, {"listen", true}, {"clear", false},
                                                            {"unlisten", false}, {"listen", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

class Batching : public testing::Test {
 protected:
  FakePlatform platform;
  ListenerCounts listeners;
  // The batcher reads this through the lambda below, so time stands still until a test adds to it,
  // even while the platform runs.
  std::int64_t now_us = 1'000'000;
  // Must stay below the members it is built from, since members are constructed in the order of
  // their declaration.
  EventBatcher events{platform, listeners, [this] { return now_us; }};
};

TEST_F(Batching, ALoneEventGoesAtOnce) {
  listeners.listen("DATA_CHANGED");
  ASSERT_TRUE(events.emit("DATA_CHANGED", Json{{"id", "p1"}}));
  // emit does not call the page itself. It posts one flush without a delay, and the batch appears
  // only when the main thread runs.
  EXPECT_EQ(platform.waiting_soon(), 1u);
  EXPECT_TRUE(platform.later.empty());
  platform.run();
  EXPECT_EQ(platform.batches, std::vector<std::string>{R"([["DATA_CHANGED",{"id":"p1"}]])"});
}

TEST_F(Batching, EventsRightAfterADeliveryWaitAndShareOneCall) {
  listeners.listen("a");
  listeners.listen("b");
  ASSERT_TRUE(events.emit("a", 1));
  platform.run();
  now_us += 1000;  // within the coalescing window of that delivery
  ASSERT_TRUE(events.emit("a", 2));
  ASSERT_TRUE(events.emit("b", 3));
  ASSERT_TRUE(events.emit("a", 4));
  EXPECT_EQ(platform.waiting_soon(), 0u);
  ASSERT_EQ(platform.later.size(), 1u);  // one flush for the whole burst
  // The delivery before set the start of the window, and 1000 microseconds of it have gone by. The
  // first event of the burst asks for this timer and the next two join it instead of asking for
  // their own.
  EXPECT_EQ(platform.later[0].first, std::chrono::milliseconds(4));
  platform.run(true);
  ASSERT_EQ(platform.batches.size(), 2u);
  // The batch keeps the order of the emit calls across names and does not group by name, so 3 for
  // b stays between 2 and 4 for a.
  EXPECT_EQ(platform.batches[1], R"([["a",2],["b",3],["a",4]])");

  // The clock did not move during the flush, so the last delivery counts from the present value of
  // now_us and adding the full window is just enough to end it.
  now_us += EventBatcher::kCoalesceUs;  // the window has passed: at once again
  ASSERT_TRUE(events.emit("b", 5));
  EXPECT_EQ(platform.waiting_soon(), 1u);
}

TEST_F(Batching, EventsNobodyListensToAreDropped) {
  listeners.listen("kept");
  // Having no listener is not an error: emit still reports success, and the event is left out
  // later.
  ASSERT_TRUE(events.emit("dropped", 1));
  platform.run();
  EXPECT_TRUE(platform.batches.empty());  // no call to the page for nothing
  ASSERT_TRUE(events.emit("dropped", 2));
  ASSERT_TRUE(events.emit("kept", 3));
  // The flush may sit in either queue, depending on the window, so timers are run too. The batch
  // then shows that dropping works per event: the unheard one is cut out and the other still
  // travels.
  platform.run(true);
  EXPECT_EQ(platform.batches, std::vector<std::string>{R"([["kept",3]])"});
}

TEST_F(Batching, InvalidNamesAreRefusedAndNeverQueued) {
  // One of the bad names gets a listener, so its refusal cannot be put down to nobody listening.
  listeners.listen("a b");
  for (const char* bad : {"", "a b", "a\"b", "a\\b", "x\n"}) {
    auto r = events.emit(bad, 1);
    ASSERT_FALSE(r) << bad;
    // The error repeats the name as it was given, with quotes, backslashes and line feeds
    // unescaped.
    EXPECT_EQ(r.error(), std::string("invalid event name: ") + bad);
  }
  // Neither queue holds anything, so the name is checked before a flush is scheduled.
  EXPECT_EQ(platform.waiting_soon(), 0u);
  EXPECT_TRUE(platform.later.empty());
}

TEST_F(Batching, PayloadsWithInvalidUtf8StillTravel) {
  listeners.listen("x");
  ASSERT_TRUE(events.emit("x", Json("bad \xff byte")));
  platform.run();
  // The single byte FF is replaced by U+FFFD, which is EF BF BD in UTF-8, and the text around it
  // is kept. A raw string literal would not decode the hex escapes, hence the escaped quotes.
  EXPECT_EQ(platform.batches, std::vector<std::string>{"[[\"x\",\"bad \xEF\xBF\xBD byte\"]]"});
}

// Emitters race the main thread's flushes: every event arrives exactly once, in the order each
// thread sent it.
TEST(BatchingThreads, EveryEventArrivesOnceInEachThreadsOrder) {
  FakePlatform platform;
  ListenerCounts listeners;
  listeners.listen("e");
  EventBatcher events(platform, listeners);
  constexpr int kThreads = 4, kEach = 2000;
  std::atomic<int> done{0};
  std::vector<std::thread> emitters;
  for (int t = 0; t < kThreads; ++t)
    emitters.emplace_back([&, t] {
      // The payload carries the thread's number and its own counter, which is what the check below
      // sorts the events by. EXPECT is used because a failing ASSERT would leave the lambda before
      // done is raised, and the main thread would then loop forever.
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(events.emit("e", Json::array({t, i})));
      ++done;
    });
  while (done < kThreads) platform.run(true);
  for (auto& th : emitters) th.join();
  // The last emitter may have posted a flush after the loop's final run, so the queues are drained
  // once more when no thread can add to them.
  platform.run(true);

  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (const auto& b : platform.batches)
    for (const auto& ev : Json::parse(b)) {
      // Each event is a pair of name and payload, so ev[1] is the array of thread and counter.
      int t = ev[1][0], i = ev[1][1];
      // One comparison catches loss, repetition and reordering: once a thread's 0 and 1 have
      // arrived, only 2 is accepted, and another 1 or an early 3 fails.
      ASSERT_EQ(i, next[t]) << "thread " << t;
      ++next[t];
      ++total;
    }
  // Events missing from the end of a thread's sequence would pass the check above, so the sum must
  // also reach 4 times 2000, that is 8000.
  EXPECT_EQ(total, kThreads * kEach);
}

// ---- page calls ----------------------------------------------------------------------------

class Core : public testing::Test {
 protected:
  // Declared before core, which keeps using it, so that it is destroyed after the fixture has let
  // go of core.
  FakePlatform platform;
  std::shared_ptr<AppCore> core;
  // Filled by the handler before it looks at the name, so an empty list proves that a call was
  // turned away earlier.
  std::vector<std::string> native_calls;

  void SetUp() override {
    AppContext ctx;
    ctx.identity = Identity{"velk-web", "9.8.7", "com.example.app"};
    ctx.capabilities = CapabilitySet::standard();
    // The handler returns true for a name it owns and false otherwise; false is what becomes
    // "Command nope not found". The comma expressions answer first and then return true.
    CommandHandler handler = [this](const ApplicationHandle& app, const std::string& name, const Json& args,
                                    Responder r) {
      native_calls.push_back(name);
      if (name == "echo") return r.resolve(args), true;
      if (name == "bytes") return r.resolve_bytes({1, 2, 3}), true;
      // Thrown before any answer is given. The page is still answered, with the exception's text
      // as the error.
      if (name == "throws") throw std::runtime_error("it broke");
      if (name == "later") {
        // The responder is captured by value, so it lives on after the handler has returned and
        // can be answered from a foreign thread.
        std::thread([r] { r.resolve("from a worker"); }).detach();
        return true;
      }
      // The answer says whether emit_event accepted the event, not whether the page heard it.
      if (name == "emit") return r.resolve(app.emit_event("ping", args).ok()), true;
      return false;
    };
    core = std::make_shared<AppCore>(ctx, Plugins{}, handler, std::vector<std::string>{"velk-web"}, platform);
  }

  // The page's call from our own origin; the answer as the page receives it.
  std::string call(const std::string& message, const char* page = "velk://localhost/dashboard") {
    std::vector<std::string> answers;
    core->page_call(page, message, [&](const std::string& a) { answers.push_back(a); });
    // Up to 200 rounds with pauses of 5 ms, so about one second, which leaves room for answers
    // that come from a worker thread.
    for (int i = 0; i < 200 && answers.empty(); ++i) {
      // Timers are left alone here, so delayed work such as the end of a byte answer's life is
      // still waiting when the call returns.
      platform.run();
      if (answers.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Gives a second answer the chance to show up, so that the count below would catch a command
    // answered twice.
    platform.run();
    EXPECT_EQ(answers.size(), 1u) << message;
    // EXPECT does not stop the function, so the empty case needs its own result instead of reading
    // the first element of an empty vector.
    return answers.empty() ? "" : answers[0];
  }
  std::string invoke(const std::string& cmd, Json args = Json::object()) {
    // Sends no document tag, so these calls are not tied to one page. The page address is the
    // default one on our own origin.
    return call(Json{{"cmd", cmd}, {"args", args}}.dump());
  }
};

struct CallCase {
  const char* name;
  const char* cmd;
  // JSON text that the test parses before the call, whereas the answer is compared character by
  // character.
  const char* args;
  const char* answer;
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class CoreCalls : public Core, public testing::WithParamInterface<CallCase> {};

TEST_P(CoreCalls, AnswerAsThePageSeesIt) {
  EXPECT_EQ(invoke(GetParam().cmd, Json::parse(GetParam().args)), GetParam().answer);
}

// Two refusals look alike but come from different steps: "window|close" is stopped by the
// capability set, while "tray|new" passes it and fails because the platform does not offer it.
INSTANTIATE_TEST_SUITE_P(
    Commands, CoreCalls,
    testing::Values(
        CallCase{"native_command", "echo", R"({"a":1})", R"({"ok":{"a":1}})"},
        CallCase{"native_answer_from_another_thread", "later", "{}", R"({"ok":"from a worker"})"},
        CallCase{"unknown_native_command", "nope", "{}", R"({"err":"Command nope not found"})"},
        CallCase{"native_command_that_throws", "throws", "{}", R"({"err":"it broke"})"},
        CallCase{"outside_the_capability_set", "window|close", "{}",
                 R"({"err":"Command window|close not allowed by ACL"})"},
        CallCase{"allowed_but_not_on_this_platform", "tray|new", "{}",
                 R"({"err":"tray|new is not available on this platform"})"},
        CallCase{"version", "app|version", "{}", R"({"ok":"9.8.7"})"},
        CallCase{"name", "app|name", "{}", R"({"ok":"velk-web"})"},
        CallCase{"identifier", "app|identifier", "{}", R"({"ok":"com.example.app"})"},
        CallCase{"framework_version", "app|framework_version", "{}", R"({"ok":"fake 1.2.3"})"},
        CallCase{"notification_permission", "notification|is_permission_granted", "{}", R"({"ok":true})"},
        CallCase{"notification_state", "notification|permission_state", "{}", R"({"ok":"granted"})"},
        CallCase{"listen_with_a_bad_name", "event|listen", R"({"event":"a b"})",
                 R"({"err":"invalid event name: a b"})"},
        CallCase{"shell_open_refused", "shell|open", R"({"path":"file:///etc/passwd"})",
                 R"({"err":"shell open refused"})"},
        CallCase{"dialog", "dialog|save", "{}", R"({"ok":"save"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Core, CallsFromOtherPagesOrMalformedAreRefusedBeforeAnyCommandRuns) {
  const std::string refused = R"({"err":"bridge calls are only answered for this application's pages"})";
  EXPECT_EQ(call(R"({"cmd":"echo"})", "https://example.com/"), refused);
  // This address begins with the text of our own origin, so a plain prefix comparison without a
  // look at where the host ends would let it in.
  EXPECT_EQ(call(R"({"cmd":"echo"})", "velk://localhost.evil.com/"), refused);
  EXPECT_EQ(call(R"({"cmd":"echo"})", nullptr), refused);
  std::vector<std::string> answers;
  // Called directly because the helper cannot send a missing message. The platform is not run
  // before the check, so this refusal has to come from within page_call.
  core->page_call("velk://localhost/", std::nullopt, [&](const std::string& a) { answers.push_back(a); });
  EXPECT_EQ(answers, std::vector<std::string>{R"({"err":"malformed bridge message"})"});
  EXPECT_EQ(call("not json"), R"({"err":"malformed bridge message"})");
  EXPECT_TRUE(native_calls.empty());
}

TEST_F(Core, NotificationsGoToThePlatformUnderTheProductName) {
  // The application name is not among the arguments. It is taken from the identity given in SetUp
  // and comes first in the recorded text.
  EXPECT_EQ(invoke("notification|notify", {{"title", "Reminder"}, {"body", "Pay rent"}}), R"({"ok":null})");
  EXPECT_EQ(platform.notifications, std::vector<std::string>{"velk-web|Reminder|Pay rent"});
}

TEST_F(Core, EventsReachThePageOnlyWhileItListens) {
  EXPECT_EQ(invoke("emit", 1), R"({"ok":true})");
  platform.run(true);
  EXPECT_TRUE(platform.batches.empty());

  EXPECT_EQ(invoke("event|listen", {{"event", "ping"}}), R"({"ok":null})");
  EXPECT_EQ(invoke("event|emit", {{"event", "ping"}, {"payload", {{"from", "page"}}}}), R"({"ok":null})");
  EXPECT_EQ(invoke("emit", 2), R"({"ok":true})");
  platform.run(true);
  // The two events may share a batch or arrive in separate ones depending on timing, so the
  // batches are joined and searched instead of compared.
  std::string all;
  for (const auto& b : platform.batches) all += b;
  EXPECT_EQ(all.find(R"(["ping",{"from":"page"}])") != std::string::npos, true) << all;
  EXPECT_EQ(all.find(R"(["ping",2])") != std::string::npos, true) << all;

  // Committing a foreign page drops the listener on ping. The emit that follows still succeeds,
  // but nothing is sent to the page.
  core->document_committed("https://example.com/");  // a page that is not ours
  platform.batches.clear();
  EXPECT_EQ(invoke("emit", 3), R"({"ok":true})");
  platform.run(true);
  EXPECT_TRUE(platform.batches.empty());
}

// The page's calls and the view's commit reach us by different paths, in either order: what a
// page registers survives its own commit, and the page it replaced keeps nothing.
struct DocumentCase {
  const char* name;
  std::vector<std::string> steps;  // "A:listen", "A:unlisten", "B:hello", "commit", "foreign"
  bool old_heard, new_heard;       // "old" listens on ping from page A, "new" from page B
};
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class Documents : public Core, public testing::WithParamInterface<DocumentCase> {
 protected:
  void step(const std::string& s) {
    if (s == "commit") return core->document_committed("velk://localhost/bank-reconciliation");
    if (s == "foreign") return core->document_committed("about:blank");
    // A step is one letter, a colon and a word: "B:listen" splits into document "B" and "listen".
    // Longer document names would be cut wrongly.
    std::string doc = s.substr(0, 1), what = s.substr(2);
    Json msg = {{"doc", doc}};
    // A hello carries only the document tag. Each other step becomes an event command on the name
    // that belongs to its page, so the two pages never share a listener count.
    if (what != "hello") msg.update({{"cmd", "event|" + what}, {"args", {{"event", doc == "A" ? "old" : "new"}}}});
    // Late calls of a replaced page get the same answer as valid ones; that they had no effect
    // shows only in what is heard afterwards.
    EXPECT_EQ(call(msg.dump()), R"({"ok":null})") << s;
  }
};

TEST_P(Documents, ListenersBelongToThePageThatMadeThem) {
  for (const auto& s : GetParam().steps) step(s);
  // Both names are emitted after the last step, and whichever turns up in the batches still had a
  // listener then.
  EXPECT_EQ(invoke("event|emit", {{"event", "old"}}), R"({"ok":null})");
  EXPECT_EQ(invoke("event|emit", {{"event", "new"}}), R"({"ok":null})");
  platform.run(true);
  std::string all;
  for (const auto& b : platform.batches) all += b;
  EXPECT_EQ(all.find(R"("old")") != std::string::npos, GetParam().old_heard) << all;
  EXPECT_EQ(all.find(R"("new")") != std::string::npos, GetParam().new_heard) << all;
}

// In the late-calls case A listens, B's hello retires A, and B listens. A's further listen and
// unlisten change nothing, B's unlisten takes its count to zero and its last listen back to one,
// so just "new" is heard. A commit of our own page does not silence A by itself; a message from B
// does, with or without a hello.
INSTANTIATE_TEST_SUITE_P(
    Orders, Documents,
    testing::Values(
        DocumentCase{"page_listens_after_its_commit", {"commit", "B:hello", "B:listen"}, false, true},
        DocumentCase{"page_listens_before_its_commit_arrives", {"B:hello", "B:listen", "commit"}, false, true},
        DocumentCase{"early_listen_without_hello", {"B:listen", "commit"}, false, true},
        DocumentCase{"old_page_ends_when_the_new_one_announces", {"A:listen", "commit", "B:hello"}, false, false},
        DocumentCase{"old_page_ends_even_if_the_commit_comes_last", {"A:listen", "B:hello", "B:listen", "commit"},
                     false, true},
        DocumentCase{"late_calls_of_a_replaced_page_count_for_nothing",
                     {"A:listen", "B:hello", "B:listen", "A:listen", "A:unlisten", "B:unlisten", "B:listen"}, false,
                     true},
        DocumentCase{"until_a_new_page_speaks_the_old_one_still_listens", {"A:listen", "commit"}, true, false},
        DocumentCase{"a_page_not_ours_ends_every_listener", {"A:listen", "foreign"}, false, false},
        DocumentCase{"the_old_page_stays_retired_after_a_foreign_one", {"A:listen", "foreign", "A:listen"}, false,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Core, AByteAnswerIsFetchedOnceFromOurOrigin) {
  Json answer = Json::parse(invoke("bytes"));
  std::string url = answer.at("bytes");
  ASSERT_TRUE(url.starts_with("velk://localhost/__bytes/")) << url;
  // Cuts off scheme and host, since serve takes the full address and the path separately.
  std::string path = url.substr(std::string_view("velk://localhost").size());
  // The token after the prefix is 32 characters long.
  EXPECT_EQ(path.size(), std::string("/__bytes/").size() + 32);

  // A request for the wrong host must not use the answer up, as the fetch right after it still
  // succeeds.
  EXPECT_FALSE(core->serve("velk://other" + path, path));  // only for our own host
  auto file = core->serve(url, path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(file->content_type, "application/octet-stream");
  // The first fetch took the bytes with it, so the same address now gives an error even though it
  // was valid a moment ago.
  auto again = core->serve(url, path);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "byte answer already taken");
}

TEST_F(Core, AByteAnswerNobodyFetchesIsDroppedAfterAMinute) {
  std::string url = Json::parse(invoke("bytes")).at("bytes");
  std::string path = url.substr(std::string_view("velk://localhost").size());
  // The helper does not fire timers and no event was emitted, so the single delayed entry is the
  // one that ends this answer's life.
  ASSERT_EQ(platform.later.size(), 1u);
  EXPECT_EQ(platform.later[0].first, std::chrono::milliseconds(AppCore::kByteAnswerLife));
  // Fires that entry without waiting. The address then fails although nobody has ever fetched it.
  platform.run(true);
  EXPECT_FALSE(core->serve(url, path));
}

TEST_F(Core, ByteAnswerTokensAreDistinct) {
  std::set<std::string> urls;
  // Each call makes a new answer that is never fetched, so all 50 are held side by side. The set
  // would shrink if two shared an address.
  for (int i = 0; i < 50; ++i) urls.insert(Json::parse(invoke("bytes")).at("bytes").get<std::string>());
  EXPECT_EQ(urls.size(), 50u);
}

TEST_F(Core, WindowRequestsRunOnTheMainThread) {
  // Only the name "main" reaches the platform: two focus requests are made and one is recorded
  // below.
  core->focus_window("other");
  core->focus_window("main");
  core->exit(3);
  EXPECT_TRUE(platform.calls.empty());  // nothing before the main thread runs
  platform.run();
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"focus", "quit 3"}));
}

// ---- navigation ----------------------------------------------------------------------------

struct NavCase {
  const char* name;
  const char* uri;
  // A new window and a user's gesture are separate inputs, and for web addresses either of them is
  // enough to open the browser.
  bool new_window, gesture;
  NavigationVerdict verdict;
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class Navigation : public testing::TestWithParam<NavCase> {};

TEST_P(Navigation, Verdict) {
  const auto& c = GetParam();
  EXPECT_EQ(navigation_verdict(c.uri, c.new_window, c.gesture), c.verdict);
}

using V = NavigationVerdict;
// Our own page is allowed in place but ignored as a new window, even with a gesture. A web address
// goes to the browser after a click or as a new window, and is ignored when neither holds, as with
// a redirect. Other schemes and foreign hosts under our scheme are ignored whatever the user did.
INSTANTIATE_TEST_SUITE_P(
    Uris, Navigation,
    testing::Values(NavCase{"own_page", "velk://localhost/dashboard", false, false, V::Allow},
                    NavCase{"blank", "about:blank", false, false, V::Allow},
                    NavCase{"own_page_in_a_new_window", "velk://localhost/login", true, true, V::Ignore},
                    NavCase{"lookalike_host", "velk://localhost.evil.com/", false, true, V::Ignore},
                    NavCase{"web_link_clicked", "https://example.com/", false, true, V::OpenInBrowser},
                    NavCase{"web_link_new_window", "http://example.com/", true, false, V::OpenInBrowser},
                    NavCase{"web_redirect_without_a_user", "https://example.com/", false, false, V::Ignore},
                    NavCase{"dropped_file", "file:///tmp/a.pdf", false, true, V::Ignore}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk::fw
