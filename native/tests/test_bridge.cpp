// The bridge's wire format, capability set and file-drop paths.
#include <gtest/gtest.h>

#include "framework/bridge.hpp"

namespace velk::fw {
namespace {

TEST(Bridge, ParsesCalls) {
  auto c = parse_bridge_message(R"({"cmd":"get_server_port","args":{"client_id":"x"}})");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->cmd, "get_server_port");
  EXPECT_EQ(c->args["client_id"], "x");
  auto no_args = parse_bridge_message(R"({"cmd":"get_local_ip"})");
  ASSERT_TRUE(no_args.ok());
  // Missing arguments become an empty object, so a command can look up keys without first checking
  // what kind of value it was given.
  EXPECT_TRUE(no_args->args.is_object());
  EXPECT_EQ(no_args->document, "");
  auto tagged = parse_bridge_message(R"({"cmd":"event|listen","args":{"event":"e"},"doc":"9f-1"})");
  ASSERT_TRUE(tagged.ok());
  EXPECT_EQ(tagged->document, "9f-1");
  auto hello = parse_bridge_message(R"({"doc":"9f-1"})");  // a new page announces itself
  ASSERT_TRUE(hello.ok());
  // An empty command together with a document tag is how an announcement is told from a call.
  EXPECT_EQ(hello->cmd, "");
  EXPECT_EQ(hello->document, "9f-1");
}

TEST(Bridge, MalformedMessagesAreAnsweredWithAnError) {
  // A message needs a command or a document tag, and whichever is present must be non-empty text.
  // Arguments alone are not enough, and neither is a valid object with something after it.
  for (const char* bad : {"", "not json", "[]", "42", R"({"args":{}})", R"({"cmd":7})", R"({"cmd":""})",
                          R"({"cmd":"a"} trailing)", R"({"doc":""})", R"({"cmd":"a","doc":7})"}) {
    auto c = parse_bridge_message(bad);
    EXPECT_FALSE(c.ok()) << bad;
  }
}

TEST(Bridge, EncodesEachKindOfAnswer) {
  EXPECT_EQ(encode_answer(Answer::ok(nullptr)), R"({"ok":null})");
  EXPECT_EQ(encode_answer(Answer::ok("2577")), R"({"ok":"2577"})");
  EXPECT_EQ(encode_answer(Answer::fail("Command x not found")), R"({"err":"Command x not found"})");
  // The bytes themselves are not in the message. The caller passes the address under which they
  // can be fetched, and only that is encoded.
  EXPECT_EQ(encode_answer(Answer::raw({1, 2}), "velk://localhost/__bytes/t"),
            R"({"bytes":"velk://localhost/__bytes/t"})");
  // Ready-made JSON text is embedded as a value, not quoted as a string. It is checked first, so
  // broken text becomes an error and cannot spoil the message around it.
  EXPECT_EQ(encode_answer(Answer::json_text(R"({"version":"3.2.8","platform":"linux"})")),
            R"({"ok":{"version":"3.2.8","platform":"linux"}})");
  EXPECT_EQ(encode_answer(Answer::json_text("{broken")), R"({"err":"malformed command answer"})");
  // Outside text that is not UTF-8 must not make the answer fail.
  EXPECT_EQ(encode_answer(Answer::fail("bad \xff byte")), "{\"err\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(Bridge, OwnOriginOnly) {
  EXPECT_TRUE(is_own_origin("velk://localhost/dashboard"));
  // The origin counts with or without a path, but the host must end there: the first address below
  // merely continues it.
  EXPECT_TRUE(is_own_origin("velk://localhost"));
  for (const char* other : {"velk://localhost.evil.com/", "velk://other/", "https://localhost/", "about:blank",
                            "file:///etc/passwd", "velk:/localhost/"})
    EXPECT_FALSE(is_own_origin(other)) << other;
}

TEST(Bridge, DroppedFileUrisBecomeLocalPaths) {
  // Percent escapes are decoded, so %20 becomes a blank.
  EXPECT_EQ(local_path_from_uri("file:///home/u/a%20b.xlsx"), "/home/u/a b.xlsx");
  EXPECT_EQ(local_path_from_uri("file://localhost/tmp/x.pdf"), "/tmp/x.pdf");
  EXPECT_EQ(local_path_from_uri("https://example.com/a.pdf"), "");
  // Only an empty host or localhost means this machine; any other host gives an empty path, as
  // does another scheme.
  EXPECT_EQ(local_path_from_uri("file://host/share/a.pdf"), "");
}

TEST(Capabilities, OnlyTheListedFrameworkCommands) {
  auto caps = CapabilitySet::standard();
  // Pins the size of the whole set, so a command added or removed by accident fails here even if
  // no name below covers it.
  EXPECT_EQ(caps.size(), 113u);
  for (const char* ok : {"event|listen", "event|unlisten", "notification|is_permission_granted",
                         "notification|request_permission", "dialog|open", "shell|open",
                         "window|internal_toggle_maximize", "webview|internal_toggle_devtools", "app|version"})
    EXPECT_TRUE(caps.allows(ok)) << ok;
  // Names must match as a whole: another letter case, a trailing blank or the bare group name is
  // refused.
  for (const char* refused : {"window|close", "window|set_size", "window|set_focus", "webview|create_webview",
                              "window|create", "fs|read_file", "event|Listen", "event|listen ", "event"})
    EXPECT_FALSE(caps.allows(refused)) << refused;
}

}  // namespace
}  // namespace velk::fw
