/*
 * Checks the text helpers between the client and its WebSocket: turning an address into its
 * WebSocket and HTTP forms, writing a request, and reading what comes back. Incoming text is
 * looked at in two ways, an outline that finds the top-level id, event and data, and a strict
 * reading of replies. The helpers are called directly with text or JSON, so the tests need no
 * server. The larger groups are tables in which a case's name becomes part of the test's name,
 * which is why those names keep to letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "network/client/frame_outline.hpp"
#include "network/client/frames.hpp"

namespace velk {
namespace {

struct UrlCase {
  const char* name;
  const char* in;
  const char* out;
};

class NormalizeWsUrl : public ::testing::TestWithParam<UrlCase> {};
TEST_P(NormalizeWsUrl, GivesTheWebSocketAddress) { EXPECT_EQ(normalize_ws_url(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(
    Rules, NormalizeWsUrl,
    ::testing::Values(UrlCase{"bare_host_port", "host:2577", "ws://host:2577/ws"},
                      UrlCase{"trailing_slash", "ws://host:2577/", "ws://host:2577/ws"},
                      UrlCase{"already_complete", "wss://host/ws", "wss://host/ws"},
                      UrlCase{"ws_slash_keeps_part_rule", "ws://host:2577/ws/", "ws://host:2577/ws/ws"},
                      UrlCase{"http_becomes_ws", "http://host:2577", "ws://host:2577/ws"},
                      UrlCase{"https_becomes_wss", "https://host", "wss://host/ws"},
                      UrlCase{"scheme_any_case", "WSS://Host/ws", "wss://Host/ws"},
                      UrlCase{"http_any_case", "HTTP://host/", "ws://host/ws"},
                      UrlCase{"blanks_trimmed", "  ws://host:1/ws \t", "ws://host:1/ws"},
                      UrlCase{"path_kept", "ws://host/api", "ws://host/api/ws"}),
    [](const auto& i) { return std::string(i.param.name); });

class HttpBase : public ::testing::TestWithParam<UrlCase> {};
// Goes the other way: ws becomes http, wss becomes https, and whole "/ws" segments are taken off
// the end, so "/ws/ws" goes completely while "/wsx" and a host such as "news" stay. Text without a
// ws or wss scheme comes back unchanged.
TEST_P(HttpBase, GivesTheHttpBase) { EXPECT_EQ(http_base_from_ws_url(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(
    Rules, HttpBase,
    ::testing::Values(UrlCase{"ws", "ws://host:2577/ws", "http://host:2577"},
                      UrlCase{"wss", "wss://host/ws", "https://host"},
                      UrlCase{"double_ws", "ws://host:2577/ws/ws", "http://host:2577"},
                      UrlCase{"inner_path", "ws://host/api/ws", "http://host/api"},
                      UrlCase{"host_named_ws_kept", "ws://wshost/ws", "http://wshost"},
                      UrlCase{"host_ending_ws_kept", "wss://news/ws", "https://news"},
                      UrlCase{"segment_starting_ws_kept", "ws://host/wsx/ws", "http://host/wsx"},
                      UrlCase{"scheme_any_case", "WS://host/ws", "http://host"},
                      UrlCase{"no_scheme_unchanged", "host:2577", "host:2577"},
                      UrlCase{"http_unchanged", "http://host", "http://host"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RewriteAttachmentUrls, PrefixesAttachmentPathsAtAnyDepth) {
  Json v = Json::parse(R"({"a":"/attachments/a.pdf","/attachments/k":"/attachments/",
    "list":[{"p":"/attachments/x/y.png"},"/Attachments/a.pdf","attachments/a.pdf","/attachments",3,null,true]})");
  // Works in place on string values that begin with "/attachments/"; object keys, other
  // capitalisation and the bare "/attachments" stay as they are.
  rewrite_attachment_urls(v, "http://host:2577");
  EXPECT_EQ(v, Json::parse(R"({"a":"http://host:2577/attachments/a.pdf",
    "/attachments/k":"http://host:2577/attachments/",
    "list":[{"p":"http://host:2577/attachments/x/y.png"},"/Attachments/a.pdf","attachments/a.pdf","/attachments",3,null,true]})"));
}

TEST(WriteRequest, IsCompactWithKeysInOrder) {
  // Empty params are still written, as {}, and comparing the exact text fixes the member order.
  auto text = write_request(WsRequest{.id = "i", .command = "auth", .params = Json::object()});
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"id":"i","command":"auth","params":{}})");
}

TEST(NewRequestId, IsLowerCaseVersion4AndFresh) {
  // The 4 that opens the third group is the UUID version, and the 8, 9, a or b that opens the
  // fourth is the variant.
  static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = new_request_id();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

struct ReplyCase {
  const char* name;
  const char* text;
  bool reply;
  // Left empty for refused texts, since the test returns before comparing it.
  const char* status;
  const char* error_message;  // nullptr: no error object
};

class ReadResponse : public ::testing::TestWithParam<ReplyCase> {};
TEST_P(ReadResponse, ReadsOnlyWellFormedReplies) {
  const auto& c = GetParam();
  auto r = read_response(c.text);
  // ASSERT rather than EXPECT, because the lines below read the reply and must not run without
  // one.
  ASSERT_EQ(r.ok(), c.reply) << c.text;
  if (!c.reply) return;
  EXPECT_EQ(r->status, c.status);
  if (c.error_message) {
    ASSERT_TRUE(r->error);
    EXPECT_EQ(r->error->message, c.error_message);
  } else {
    EXPECT_FALSE(r->error);
  }
}
// A reply needs a text id and a text status, each once. An error, unless null, must be an object
// with a text message and a code written as an integer that fits 32 bits: 2147483647 passes,
// 2147483648 and 1.0 do not. Repeats are refused for the members the reader uses; a second "x" or
// a repeat inside result is let through.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadResponse,
    ::testing::Values(
        ReplyCase{"success", R"({"id":"a","status":"success","result":{"x":1}})", true, "success", nullptr},
        ReplyCase{"extra_event_ignored", R"({"id":"a","status":"success","event":"X"})", true, "success", nullptr},
        ReplyCase{"null_error_absent", R"({"id":"a","status":"error","error":null})", true, "error", nullptr},
        ReplyCase{"error_with_data", R"({"id":"a","status":"error","error":{"code":-1,"message":"m","data":[1]}})",
                  true, "error", "m"},
        ReplyCase{"code_at_int_max", R"({"id":"a","status":"e","error":{"code":2147483647,"message":"m"}})", true,
                  "e", "m"},
        ReplyCase{"code_at_int_min", R"({"id":"a","status":"e","error":{"code":-2147483648,"message":"m"}})", true,
                  "e", "m"},
        ReplyCase{"repeat_outside_listed", R"({"id":"a","status":"s","x":1,"x":2,"result":{"k":1,"k":2}})", true,
                  "s", nullptr},
        ReplyCase{"surrounding_blanks", " \n{\"id\":\"a\",\"status\":\"s\"}\t", true, "s", nullptr},
        ReplyCase{"code_too_big", R"({"id":"a","status":"e","error":{"code":2147483648,"message":"m"}})", false,
                  "", nullptr},
        ReplyCase{"code_too_small", R"({"id":"a","status":"e","error":{"code":-2147483649,"message":"m"}})", false,
                  "", nullptr},
        ReplyCase{"code_fraction", R"({"id":"a","status":"e","error":{"code":1.5,"message":"m"}})", false, "",
                  nullptr},
        ReplyCase{"code_float_whole", R"({"id":"a","status":"e","error":{"code":1.0,"message":"m"}})", false, "",
                  nullptr},
        ReplyCase{"message_missing", R"({"id":"a","status":"e","error":{"code":1}})", false, "", nullptr},
        ReplyCase{"error_is_text", R"({"id":"a","status":"e","error":"bad"})", false, "", nullptr},
        ReplyCase{"id_is_number", R"({"id":7,"status":"success"})", false, "", nullptr},
        ReplyCase{"status_missing", R"({"id":"a"})", false, "", nullptr},
        ReplyCase{"status_not_text", R"({"id":"a","status":true})", false, "", nullptr},
        ReplyCase{"id_twice", R"({"id":"a","id":"b","status":"success"})", false, "", nullptr},
        ReplyCase{"status_twice", R"({"id":"a","status":"success","status":"success"})", false, "", nullptr},
        ReplyCase{"message_twice", R"({"id":"a","status":"e","error":{"code":1,"message":"m","message":"n"}})",
                  false, "", nullptr},
        ReplyCase{"trailing_text", R"({"id":"a","status":"s"} x)", false, "", nullptr},
        ReplyCase{"array", R"([{"id":"a","status":"s"}])", false, "", nullptr},
        ReplyCase{"not_json", "hello", false, "", nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

// A push is an object whose last top-level `event` is text; its data is the text of its last
// top-level `data`, exactly as it came.
struct OutlineCase {
  const char* name;
  const char* text;
  std::optional<std::string> event;
  std::optional<std::string> data;
  // The defaults describe valid JSON without a usable id, so a case spells these fields out when
  // it differs.
  std::optional<std::string> id = std::nullopt;
  bool json = true;
};

class OutlineFrame : public ::testing::TestWithParam<OutlineCase> {};
TEST_P(OutlineFrame, FindsTheMembersThatTellAReplyFromAPush) {
  const auto& c = GetParam();
  auto o = outline_frame(c.text);
  EXPECT_EQ(o.json, c.json);
  EXPECT_FALSE(o.too_many);
  EXPECT_EQ(o.event, c.event);
  // The data is compared as text, byte for byte, so spacing and number forms such as 1.50 have to
  // survive.
  EXPECT_EQ(o.data ? std::optional<std::string>(*o.data) : std::nullopt, c.data);
  EXPECT_EQ(o.id, c.id);
}
INSTANTIATE_TEST_SUITE_P(
    Frames, OutlineFrame,
    ::testing::Values(
        OutlineCase{"event_is_number", R"({"event":5,"data":1})", std::nullopt, "1"},
        OutlineCase{"array", R"(["event"])", std::nullopt, std::nullopt},
        OutlineCase{"bare_text", R"("DATA_CHANGED")", std::nullopt, std::nullopt},
        OutlineCase{"no_data", R"({"event":"E"})", "E", std::nullopt},
        OutlineCase{"last_event_and_data_count", R"({"event":"A","data":1,"event":"B","data":{"b":1,"a":2}})", "B",
                    R"({"b":1,"a":2})"},
        OutlineCase{"last_event_not_text", R"({"event":"A","event":{"x":"B"}})", std::nullopt, std::nullopt},
        OutlineCase{"data_as_written", "{ \"data\" :\n [ 1.50 , \"}]\\\"\" ,{\"event\":\"X\"} ] , \"event\":\"E\" }", "E",
                    "[ 1.50 , \"}]\\\"\" ,{\"event\":\"X\"} ]"},
        OutlineCase{"data_scalar_before_blank", R"({"data":-1e3 ,"event":"E"})", "E", "-1e3"},
        OutlineCase{"escaped_names", R"({"d\u0061ta":true,"\u0065vent":"E"})", "E", "true"},
        OutlineCase{"nested_members_ignored", R"({"x":{"event":"N","data":1,"id":"n"}})", std::nullopt,
                    std::nullopt},
        OutlineCase{"byte_order_mark", "\xEF\xBB\xBF{\"event\":\"E\",\"data\":[]}", "E", "[]"},
        OutlineCase{"reply_id", R"({"id":"a","status":"success","event":"L"})", "L", std::nullopt, "a"},
        OutlineCase{"id_twice_names_nothing", R"({"id":"a","id":"b"})", std::nullopt, std::nullopt},
        OutlineCase{"id_not_text", R"({"id":7})", std::nullopt, std::nullopt},
        OutlineCase{"not_json", "{not json", std::nullopt, std::nullopt, std::nullopt, false},
        OutlineCase{"trailing_text", R"({"event":"E"} x)", std::nullopt, std::nullopt, std::nullopt, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(OutlineFrame, StopsPastTheElementBound) {
  // The frame, its event, its data array and each value in it count.
  auto frame = [](std::size_t values) {
    std::string t = R"({"event":"W","data":[)";
    // A comma precedes each value but the first: three values give {},{},{}.
    for (std::size_t i = 0; i < values; ++i) t += i ? ",{}" : "{}";
    return t + "]}";
  };
  // The frame object, its event and the data array take three elements, so this many values reach
  // the bound exactly and still pass.
  auto at = outline_frame(frame(kMaxFrameElements - 3));
  EXPECT_TRUE(at.json);
  EXPECT_FALSE(at.too_many);
  EXPECT_EQ(at.event, "W");
  // One value more goes past the bound: json is false although the text is valid, and the event is
  // not handed out.
  auto past = outline_frame(frame(kMaxFrameElements - 2));
  EXPECT_TRUE(past.too_many);
  EXPECT_FALSE(past.json);
  EXPECT_FALSE(past.event);
}

// Slashes stay as separators while the segments between them are percent-encoded byte by byte with
// capital hex digits, so the UTF-8 bytes C3 A9 become %C3%A9 and a literal % becomes %25.
TEST(EncodePathSegments, EncodesEachSegment) {
  EXPECT_EQ(encode_path_segments("INV-1.pdf"), "INV-1.pdf");
  EXPECT_EQ(encode_path_segments("2024/a b#?.pdf"), "2024/a%20b%23%3F.pdf");
  EXPECT_EQ(encode_path_segments("r\xC3\xA9%.png"), "r%C3%A9%25.png");
}

}  // namespace
}  // namespace velk
