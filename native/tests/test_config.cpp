// config.json: the strict reader, the two writers, the defaults and the save sequence.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <thread>

#include "framework/json_depth.hpp"
#include "lib/config.hpp"
#include "lib/config_file.hpp"
#include "lib/file_io.hpp"
#include "tests/support/fixtures.hpp"

namespace velk {
namespace {

using testing::EnvVar;
using testing::TempDir;

// Builds a record by position, in the order of its five fields. Arguments left out are absent,
// which is not the same as an empty string.
AppConfig cfg(std::optional<std::string> url, std::optional<std::string> db = {}, std::optional<std::string> att = {},
              std::optional<std::string> logs = {}, std::optional<bool> silent = {}) {
  return AppConfig{std::move(url), std::move(db), std::move(att), std::move(logs), silent};
}

struct Accepted {
  const char* name;
  std::string text;
  AppConfig expected;
};

class ReaderAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReaderAccepts, GivesTheRecord) {
  auto r = parse_app_config(GetParam().text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, GetParam().expected);
}

// Unknown keys are skipped and may repeat. The array form takes the fields by position and may
// leave out just the last one. An empty string stays distinct from null. Escapes are decoded to
// UTF-8, a surrogate pair giving one character of four bytes, and keys are decoded before they are
// matched. The literal before "cher" is split because the c would otherwise be read as another hex
// digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReaderAccepts,
    ::testing::Values(
        Accepted{"EmptyObject", "{}", {}},
        Accepted{"OnlyUnknownKeysWhichMayRepeat", R"({"other": {"deep": [1, {"x": null}]}, "other": 5})", {}},
        Accepted{"AllFive",
                 R"({"server_url":"wss://a/ws","db_path":"C:\\db","attachments_path":"","logs_dir":null,"silent_update":false})",
                 cfg("wss://a/ws", "C:\\db", "", std::nullopt, false)},
        Accepted{"ArrayOfFive", R"(["wss://h/ws", null, null, null, true])", cfg("wss://h/ws", {}, {}, {}, true)},
        Accepted{"ArrayOfFour", R"(["wss://h/ws", null, null, null])", cfg("wss://h/ws")},
        Accepted{"BlanksAroundTheValue", " \t\r\n{\"logs_dir\": \"\"}\n\n ", cfg({}, {}, {}, "")},
        Accepted{"EscapesDecoded", R"({"server_url": "\u00e9\ud83d\ude00\n\/"})", cfg("\xC3\xA9\xF0\x9F\x98\x80\n/")},
        Accepted{"EscapedKeyMatchesField", R"({"server\u005furl": "x"})", cfg("x")},
        Accepted{"NonAsciiUnchanged", "{\"db_path\": \"D:\\\\B\xC3\xBC" "cher\"}", cfg({}, "D:\\B\xC3\xBC" "cher")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  std::string text;
  std::string error;
};

class ReaderRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(ReaderRefuses, WithReasonAndPosition) {
  auto r = parse_app_config(GetParam().text);
  ASSERT_FALSE(r.ok());
  // The whole text is compared, so the wording and the position are both part of what the reader
  // promises.
  EXPECT_EQ(r.error(), GetParam().error);
}

// Columns start at 1 and begin again after a line feed; column 0 means nothing was read. A wrong
// text value is reported at its closing quote, a map or list at its opening bracket. In
// DuplicateAfterNull the second key spans columns 22 to 33 and the error sits at 33; the first
// value being null does not excuse the repeat. In ArrayOfSix the fifth element ends at 24, so the
// sixth is the trailing text at 26.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReaderRefuses,
    ::testing::Values(
        Refused{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        Refused{"BlanksOnly", "   \n  ", "EOF while parsing a value at line 2 column 2"},
        Refused{"ByteOrderMark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        Refused{"FormFeedIsNotBlank", "\f{}", "expected value at line 1 column 1"},
        Refused{"Null", "null", "invalid type: null, expected struct AppConfig at line 1 column 4"},
        Refused{"Number", "42", "invalid type: integer `42`, expected struct AppConfig at line 1 column 2"},
        Refused{"Text", "\"x\"", "invalid type: string \"x\", expected struct AppConfig at line 1 column 3"},
        Refused{"Bool", "true", "invalid type: boolean `true`, expected struct AppConfig at line 1 column 4"},
        Refused{"UrlAsNumber", R"({"server_url": 3})", "invalid type: integer `3`, expected a string at line 1 column 16"},
        Refused{"SilentAsText", R"({"silent_update": "true"})",
                "invalid type: string \"true\", expected a boolean at line 1 column 24"},
        Refused{"SilentAsFloat", R"({"silent_update": 1.5})",
                "invalid type: floating point `1.5`, expected a boolean at line 1 column 21"},
        Refused{"PathAsMap", R"({"db_path": {"a": 1}})", "invalid type: map, expected a string at line 1 column 13"},
        Refused{"LogsAsSequence", R"({"logs_dir": [1]})", "invalid type: sequence, expected a string at line 1 column 14"},
        Refused{"DuplicateAfterNull", R"({"server_url": null, "server_url": "x"})",
                "duplicate field `server_url` at line 1 column 33"},
        Refused{"ArrayOfThree", R"(["a", null, null])",
                "invalid length 3, expected struct AppConfig with 5 elements at line 1 column 17"},
        Refused{"EmptyArray", "[]", "invalid length 0, expected struct AppConfig with 5 elements at line 1 column 2"},
        Refused{"ArrayOfSix", R"(["a",null,null,null,true,1])", "trailing characters at line 1 column 26"},
        Refused{"ArrayTrailingComma", R"(["a",null,null,null,])", "trailing comma at line 1 column 21"},
        Refused{"ObjectTrailingComma", R"({"server_url":"a",})", "trailing comma at line 1 column 19"},
        Refused{"SecondValue", "{} {}", "trailing characters at line 1 column 4"},
        Refused{"MissingColon", R"({"a" 1})", "expected `:` at line 1 column 6"},
        Refused{"KeyNotText", "{1:2}", "key must be a string at line 1 column 2"},
        Refused{"Truncated", R"({"server_url":"a")", "EOF while parsing an object at line 1 column 17"},
        Refused{"TruncatedInText", R"({"server_url":"a)", "EOF while parsing a string at line 1 column 16"},
        Refused{"UnclosedNestedList", R"({"x": [1, 2})", "expected `,` or `]` at line 1 column 12"},
        Refused{"BadLiteral", R"({"x": tru})", "expected ident at line 1 column 10"},
        Refused{"RawControlInText", "{\"server_url\":\"a\x01\"}",
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 17"},
        Refused{"BadNestedValue", R"({"x": {"y": [}]})", "expected value at line 1 column 14"},
        Refused{"SecondLine", "{\n  \"server_url\": 5\n}",
                "invalid type: integer `5`, expected a string at line 2 column 17"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Depth {
  const char* name;
  std::size_t depth;  // the file's nesting, its outer object counted
  bool within;
};

class ReaderDepth : public ::testing::TestWithParam<Depth> {};

TEST_P(ReaderDepth, NestingPastTheLimitIsRefusedWhereItPassesIt) {
  const std::string head = R"({"server_url": "x", "junk": )";
  const auto& c = GetParam();
  // The outer object is the first level, so one bracket less than the wanted depth is added. The
  // head is 28 characters long; at the limit the brackets use up what the object left, and the
  // next one, at column 28 plus the limit, is refused.
  auto r = parse_app_config(head + std::string(c.depth - 1, '[') + std::string(c.depth - 1, ']') + "}");
  if (c.within) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, cfg("x"));
  } else {
    ASSERT_FALSE(r.ok());
    // The bracket that opens one level too many.
    EXPECT_EQ(r.error(), fmt::format("recursion limit exceeded at line 1 column {}", head.size() + fw::kMaxJsonDepth));
  }
}

// The deepest case expects the same position as the one just past the limit, so the reader has to
// stop at the first bracket too many and not walk down 200000 levels first.
INSTANTIATE_TEST_SUITE_P(Depths, ReaderDepth,
                         ::testing::Values(Depth{"AtTheLimit", fw::kMaxJsonDepth, true},
                                           Depth{"OnePastTheLimit", fw::kMaxJsonDepth + 1, false},
                                           Depth{"TwoHundredThousand", 200000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, UnclosedNestingIsRefused) {
  // Only the refusal is asserted here, not its message or position.
  EXPECT_FALSE(parse_app_config(R"({"junk": )" + std::string(100, '{')).ok());
  EXPECT_FALSE(parse_app_config(R"({"junk": )" + std::string(200000, '{')).ok());
}

TEST(Reader, LargeUnknownValueIsReadAndDropped) {
  // The junk value is 20 times 1048576 characters long. A known key follows it, so the reader must
  // find the exact end of the skipped value to get db_path right.
  std::string big = R"({"junk": ")" + std::string(20 << 20, 'a') + R"(", "db_path": "d"})";
  auto r = parse_app_config(big);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, cfg({}, "d"));
}

TEST(Writer, DefaultConfigIsSevenLinesWithoutFinalLineFeed) {
  // The default address depends on this variable, so it is pinned here; a value set on the
  // developer's machine would change the expected text.
  EnvVar url("VELK_SERVER_URL", std::nullopt);
  auto text = app_config_to_pretty_json(default_app_config());
  ASSERT_TRUE(text.ok());
  // Fields without a value are written as null and not left out, so every key can be seen in a
  // fresh file.
  EXPECT_EQ(*text,
            "{\n"
            "  \"server_url\": \"wss://server.velk.invalid/ws\",\n"
            "  \"db_path\": null,\n"
            "  \"attachments_path\": null,\n"
            "  \"logs_dir\": null,\n"
            "  \"silent_update\": null\n"
            "}");
}

TEST(Writer, EscapesOnlyQuotesBackslashesAndControls) {
  // Control characters with a short escape use it, and the others, such as 01 and 1F, take the
  // four-digit form. The two bytes of the umlaut are written as they are.
  AppConfig c = cfg("wss://h/ws", "C:\\Users\\J\xC3\xBCrgen", "a\"b\x01\x1f\b\t\n\f\r", "", true);
  EXPECT_EQ(*app_config_to_pretty_json(c),
            "{\n"
            "  \"server_url\": \"wss://h/ws\",\n"
            "  \"db_path\": \"C:\\\\Users\\\\J\xC3\xBCrgen\",\n"
            "  \"attachments_path\": \"a\\\"b\\u0001\\u001f\\b\\t\\n\\f\\r\",\n"
            "  \"logs_dir\": \"\",\n"
            "  \"silent_update\": true\n"
            "}");
  // The compact form must escape in the same way and differ only in its blanks and line breaks.
  EXPECT_EQ(app_config_to_json(c),
            "{\"server_url\":\"wss://h/ws\",\"db_path\":\"C:\\\\Users\\\\J\xC3\xBCrgen\","
            "\"attachments_path\":\"a\\\"b\\u0001\\u001f\\b\\t\\n\\f\\r\",\"logs_dir\":\"\",\"silent_update\":true}");
}

TEST(Writer, CompactFormOfAnEmptyRecord) {
  EXPECT_EQ(app_config_to_json({}),
            R"({"server_url":null,"db_path":null,"attachments_path":null,"logs_dir":null,"silent_update":null})");
}

TEST(Writer, BothFormsReadBackToTheSameRecord) {
  // The first record has every field absent and the second has them empty or false, so a writer or
  // reader that mixed up the two would fail here.
  for (const AppConfig& c : {AppConfig{}, cfg("", "", "", "", false), cfg("ws://x", {}, "\xE2\x82\xAC\\\"", {}, true)}) {
    EXPECT_EQ(*parse_app_config(*app_config_to_pretty_json(c)), c);
    EXPECT_EQ(*parse_app_config(app_config_to_json(c)), c);
  }
}

// Trimming covers Unicode blanks too: the em space, the no-break space (C2 A0) and the ideographic
// space (E3 80 80). What is left empty after trimming counts as unset, so the built-in address is
// used.
TEST(DefaultServerUrl, FromTheVariableTrimmedElseBuiltIn) {
  struct Case {
    std::optional<std::string> value;
    std::string expected;
  } cases[] = {
      {std::nullopt, "wss://server.velk.invalid/ws"},
      {"", "wss://server.velk.invalid/ws"},
      {" \t\n\xE2\x80\x83", "wss://server.velk.invalid/ws"},  // blanks, em space included
      {"  wss://mine.example/ws \n", "wss://mine.example/ws"},
      {"\xC2\xA0ws://10.0.0.2:2577/ws\xE3\x80\x80", "ws://10.0.0.2:2577/ws"},
      {"bad\xFFtext", "wss://server.velk.invalid/ws"},  // not valid text counts as unset
  };
  for (const auto& c : cases) {
    // Made anew in each round, and it has to live until both functions below have read the
    // variable.
    EnvVar v("VELK_SERVER_URL", c.value);
    EXPECT_EQ(default_server_url(), c.expected) << c.value.value_or("<unset>");
    AppConfig d = default_app_config();
    // The variable affects the address alone; the other four fields stay absent.
    EXPECT_EQ(d, cfg(c.expected));
  }
}

TEST(ConfigPath, IsTheIdentifierUnderTheRoamingFolder) {
  // The folder is taken from this variable on the system running the test as well, so the path can
  // be checked without a real roaming folder.
  EnvVar appdata("APPDATA", "/some/roaming");
  EXPECT_EQ(config_file_path(), std::filesystem::path("/some/roaming/com.velk.web/config.json"));
}

class SaveSequence : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so none of them sees files left by another.
  TempDir dir;
};

TEST_F(SaveSequence, CreatesFoldersAndWritesTheFileForm) {
  // None of the folders above the file exist yet, so the save must create the whole chain.
  auto path = dir / "a/b/com.velk.web/config.json";
  AppConfig c = cfg("wss://h/ws", {}, {}, {}, false);
  ASSERT_TRUE(save_config_file(path, c).ok());
  EXPECT_EQ(testing::read_file(path), *app_config_to_pretty_json(c));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
      << "no temporary file is left behind";
}

TEST_F(SaveSequence, ReportsTheStepThatFailed) {
  // A directory in the file's place: the write fails (root ignores mode bits, so no chmod).
  auto blocked = dir / "config.json";
  // The inner folder makes the blocking directory non-empty and shows afterwards that a failed
  // save has removed nothing.
  std::filesystem::create_directories(blocked / "inner");
  // Gives nothing on success, and otherwise the step that failed together with the system's text
  // for it.
  auto f = save_config_file_steps(blocked, {});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->step, SaveStep::Write);
  EXPECT_EQ(f->text, "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inner"));

  // A file in the folder's place: the folder cannot be made.
  testing::write_file(dir / "plain", "x");
  auto g = save_config_file_steps(dir / "plain/sub/config.json", {});
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->step, SaveStep::CreateFolder);
  // The step is what matters here, so the text only has to be present.
  EXPECT_FALSE(g->text.empty());
  EXPECT_EQ(testing::read_file(dir / "plain"), "x");
  // The two entries are the blocking directory and the plain file, so neither failed save left a
  // temporary file or folder behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
}

TEST_F(SaveSequence, ConcurrentSavesNeverShowAPartialFile) {
  auto path = dir / "config.json";
  // The file has to exist before the reader starts, or its first reads would fail and be counted
  // as bad.
  ASSERT_TRUE(save_config_file(path, {}).ok());
  std::vector<AppConfig> variants;
  // Each record repeats its own letter 1000 to 4000 times. With different lengths, a half-written
  // file would not parse, and a mix of two records could not equal any of them.
  for (int i = 0; i < 4; ++i) variants.push_back(cfg(std::string(1000 * (i + 1), char('a' + i)), {}, {}, {}, i % 2));
  std::atomic<bool> stop{false};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (!stop) {
      auto text = read_text_file(path);
      // A read that fails counts as bad too, so there must be no moment during a save when the
      // file is missing.
      if (!text || !parse_app_config(*text)) ++bad_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // The writers are always one record apart: in the first round they write 0, 1, 2 and 3, in
      // the next 1, 2, 3 and 0. Neighbouring saves therefore tend to carry different content.
      for (int k = 0; k < 50; ++k) ASSERT_TRUE(save_config_file(path, variants[(w + k) % 4]).ok());
    });
  for (auto& t : writers) t.join();
  // Set only after the writers have ended, so the reader covers the whole time of writing; it is
  // joined before its counter is judged.
  stop = true;
  reader.join();
  EXPECT_EQ(bad_reads.load(), 0);
  auto final_cfg = parse_app_config(testing::read_file(path));
  ASSERT_TRUE(final_cfg.ok());
  // Which save comes last is up to the scheduler, so any one of the four records is accepted, but
  // only as a whole.
  EXPECT_NE(std::find(variants.begin(), variants.end(), *final_cfg), variants.end());
}

TEST_F(SaveSequence, FollowsASymlinkAndReplacesItsTarget) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "conf");
  testing::write_file(dir / "real/config.json", "{}");
  // A relative target is resolved from the folder holding the link, so this leads from conf to the
  // real folder and not to a place under the current directory.
  fs::create_symlink("../real/config.json", dir / "conf/config.json");
  AppConfig c = cfg("wss://h/ws", {}, {}, {}, true);
  ASSERT_TRUE(save_config_file(dir / "conf/config.json", c).ok());
  // Renaming a new file onto the link would put a regular file in its place and leave the target
  // with its old content.
  EXPECT_TRUE(fs::is_symlink(dir / "conf/config.json"));
  EXPECT_EQ(fs::read_symlink(dir / "conf/config.json"), "../real/config.json");
  EXPECT_EQ(testing::read_file(dir / "real/config.json"), *app_config_to_pretty_json(c));
  // Both folders are counted, since a temporary file could have been made next to the target or
  // next to the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 1) << "no temporary file is left behind";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "conf"), {}), 1);
}

TEST_F(SaveSequence, KeepsTheFilesMode) {
  namespace fs = std::filesystem;
  // A newly created file gets its mode cut by the umask: with the common 022, 0664 would end up as
  // 0644. The old mode therefore has to be carried over explicitly if the save replaces the file.
  for (auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    auto path = dir / "config.json";
    testing::write_file(path, "{}");
    fs::permissions(path, mode);
    ASSERT_TRUE(save_config_file(path, cfg("wss://h/ws", {}, {}, {}, false)).ok());
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(testing::read_file(path), *app_config_to_pretty_json(cfg("wss://h/ws", {}, {}, {}, false)));
  }
}

TEST_F(SaveSequence, RefusesAFileItMayNotWriteAndLeavesItAsItIs) {
  // The superuser may write any file, so the refusal comes from the injected check.
  auto path = dir / "config.json";
  const std::string before = "{\"server_url\": \"wss://old/ws\"}\n";
  testing::write_file(path, before);
  // The check returns an errno value, and 0 lets the write go on. It applies to the whole process,
  // not just to this test.
  set_write_check([&](const std::filesystem::path& p) { return p == path ? EACCES : 0; });
  auto f = save_config_file_steps(path, cfg("wss://new/ws", {}, {}, {}, true));
  // Taken out before the first assertion, because a failing ASSERT leaves the test at once. The
  // check would then stay in place for later tests while still referring to this test's path.
  set_write_check({});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->step, SaveStep::Write);
  EXPECT_EQ(f->text, "Permission denied");
  // The old content must be whole, and the count below shows no temporary file, so the refusal
  // leaves no trace in the folder.
  EXPECT_EQ(testing::read_file(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(ReadTextFile, RefusesInvalidUtf8AndDirectories) {
  TempDir dir;
  testing::write_file(dir / "bad", "{\"server_url\": \"\xFF\"}");
  // One bad byte refuses the whole file, although the text around it would be a proper object.
  // Nothing is replaced, unlike in the bridge's answers.
  EXPECT_EQ(read_text_file(dir / "bad").error(), "stream did not contain valid UTF-8");
  // A directory gives the system's own error text, and so does a missing file.
  EXPECT_EQ(read_text_file(dir.path).error(), "Is a directory");
  EXPECT_EQ(read_text_file(dir / "missing").error(), "No such file or directory");
}

}  // namespace
}  // namespace velk
