// The nesting limit on outside JSON: where the scan finds one level too many.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/bridge.hpp"
#include "framework/json_depth.hpp"

namespace velk::fw {
namespace {

// Opens sit at offsets 0 to depth - 1 and closes follow, so in arrays(N + 1) the first bracket
// past a limit of N is at offset N.
std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct DepthScan {
  const char* name;
  std::string text;
  // Empty when no bracket goes past the limit, so the scan must return nothing.
  std::optional<std::size_t> at;  // the bracket one level past the limit
};

class JsonDepth : public ::testing::TestWithParam<DepthScan> {};

TEST_P(JsonDepth, FindsTheFirstBracketPastTheLimit) {
  EXPECT_EQ(json_too_deep_at(GetParam().text), GetParam().at);
}

// In the escaped backslash case the text before the arrays is six characters long and its outer
// bracket already takes one level. The first bracket too deep is therefore the kMaxJsonDepth-th of
// the arrays, at 6 + kMaxJsonDepth - 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDepth,
    ::testing::Values(
        DepthScan{"flat", R"({"a":[1,2,{"b":null}]})", std::nullopt},
        DepthScan{"at_the_limit", arrays(kMaxJsonDepth), std::nullopt},
        DepthScan{"one_past_the_limit", arrays(kMaxJsonDepth + 1), kMaxJsonDepth},
        DepthScan{"objects_count_as_levels", std::string(kMaxJsonDepth + 1, '{'), kMaxJsonDepth},
        DepthScan{"closed_levels_give_their_room_back", "[" + arrays(kMaxJsonDepth - 1) + "," + arrays(kMaxJsonDepth - 1) + "]",
                  std::nullopt},
        DepthScan{"brackets_in_text_do_not_count", "[\"" + std::string(500, '[') + "\"]", std::nullopt},
        DepthScan{"an_escaped_quote_does_not_end_the_text", "[\"\\\"" + std::string(500, '{') + "\"]", std::nullopt},
        DepthScan{"an_escaped_backslash_does", "[\"\\\\\"," + arrays(kMaxJsonDepth) + "]", 5 + kMaxJsonDepth},
        DepthScan{"unclosed_text_ends_the_scan", "[\"" + std::string(500, '['), std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(JsonDepth, PageMessagesPastTheLimitAreRefused) {
  // The object around the arrays is a level itself, so the arrays get depth - 1 and the whole
  // message nests exactly depth deep.
  auto message = [](std::size_t depth) { return R"({"cmd":"a","args":)" + arrays(depth - 1) + "}"; };
  EXPECT_TRUE(parse_bridge_message(message(kMaxJsonDepth)).ok());
  auto deep = parse_bridge_message(message(100000));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "malformed bridge message: nested deeper than 128 levels");
}

}  // namespace
}  // namespace velk::fw
