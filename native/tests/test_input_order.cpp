// The user's keys and presses reach the page in the order they were made, whichever of the
// engine's two queues is behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/input_order.hpp"

namespace velk::fw {
namespace {

using Order = InputOrder<std::string>;
using ms = std::chrono::milliseconds;

// A script of what happens, one step a word: "k:x" the user presses key x, "p:x" presses (or lets
// go of) the pointer, "o:x" moves it; "K"/"P" the page sees a key/press; "+N" N ms pass.
// The answer is what reached the engine, in order.
std::vector<std::string> run(const std::vector<std::string>& script) {
  Order order;
  auto now = Order::Clock::time_point{} + ms(10000);
  std::vector<std::string> engine;
  auto take = [&](std::vector<std::string> freed) { engine.insert(engine.end(), freed.begin(), freed.end()); };
  for (const auto& step : script) {
    if (step[0] == '+') {
      now += ms(std::stoi(step.substr(1)));
      take(order.expire(now));
    } else if (step == "K") {
      take(order.seen(InputKind::key, now));
    } else if (step == "P") {
      take(order.seen(InputKind::pointer, now));
    } else {
      const auto kind = step[0] == 'k' ? InputKind::key : step[0] == 'p' ? InputKind::pointer : InputKind::other;
      if (order.arrive(kind, step.substr(2), now)) engine.push_back(step.substr(2));
    }
  }
  return engine;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> script;
  std::vector<std::string> engine;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class KeysAndPresses : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeysAndPresses, ReachTheEngineOnlyOnceThePageSawWhatCameBefore) { EXPECT_EQ(run(GetParam().script), GetParam().engine); }

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeysAndPresses,
    ::testing::Values(
        OrderCase{"keys_alone_never_wait", {"k:4", "k:2", "k:0"}, {"4", "2", "0"}},
        OrderCase{"presses_alone_never_wait", {"p:down", "p:up", "p:down"}, {"down", "up", "down"}},
        // The last keys for one record still unseen when the press on the next comes.
        OrderCase{"a_press_waits_for_the_keys_before_it",
                  {"k:4", "k:2", "K", "k:0", "p:down", "k:x"},
                  {"4", "2", "0"}},
        OrderCase{"the_press_goes_once_the_last_key_is_seen",
                  {"k:4", "k:2", "p:down", "p:up", "K", "K", "P"},
                  {"4", "2", "down", "up"}},
        // Typing at once after a click: the keys wait for the click's release to be seen.
        OrderCase{"keys_after_a_click_wait_for_it",
                  {"p:down", "p:up", "k:2", "k:5", "P", "P"},
                  {"down", "up", "2", "5"}},
        OrderCase{"keys_typed_after_a_waiting_press_follow_it",
                  {"k:1", "p:down", "K", "k:2", "k:3", "P"},
                  {"1", "down", "2", "3"}},
        // Moves and key releases keep their place behind what waits, and wait for nothing else.
        OrderCase{"moves_wait_only_behind_what_waits",
                  {"k:1", "o:move", "p:down", "o:move2", "K"},
                  {"1", "move", "down", "move2"}},
        // Never seen: the press goes after the wait, and waits for its own sighting.
        OrderCase{"a_lost_key_holds_the_press_only_so_long",
                  {"k:1", "p:down", "k:2", "+4999", "+1"},
                  {"1", "down"}},
        OrderCase{"a_press_never_seen_frees_the_keys_after_the_wait",
                  {"p:down", "k:1", "+3000", "k:2", "+2000"},
                  {"down", "1", "2"}},
        // A busy page: each key seen long after it went, the press after them all still waits for the last.
        OrderCase{"a_slow_page_still_seeing_keys_keeps_the_press_waiting",
                  {"k:1", "k:2", "k:3", "p:down", "+4000", "K", "+4000", "K", "+4000", "K"},
                  {"1", "2", "3", "down"}},

        // Seeing more than was sent (the engine's own events) frees nothing early.
        OrderCase{"an_extra_sighting_counts_for_nothing",
                  {"K", "K", "p:down", "k:1", "K", "P"},
                  {"down", "1"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(InputOrderWait, EndsWithANewDocumentAndNamesItsDeadlineMeanwhile) {
  Order order;
  const auto t0 = Order::Clock::time_point{} + ms(10000);
  EXPECT_FALSE(order.deadline());
  EXPECT_TRUE(order.arrive(InputKind::key, "1", t0));
  EXPECT_FALSE(order.arrive(InputKind::pointer, "down", t0 + ms(5)));
  EXPECT_EQ(order.deadline(), t0 + Order::kGiveUp);
  EXPECT_EQ(order.reset(t0 + ms(20)), std::vector<std::string>{"down"});
  EXPECT_EQ(order.waiting(), 0u);
  // The press just sent counts for the new document: a key waits for it.
  EXPECT_FALSE(order.arrive(InputKind::key, "2", t0 + ms(30)));
  EXPECT_EQ(order.seen(InputKind::pointer, t0 + ms(40)), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace velk::fw
