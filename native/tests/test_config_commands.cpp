// get_app_config and save_app_config through the command table.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/command_table.hpp"
#include "lib/app_state.hpp"
#include "lib/file_io.hpp"
#include "lib/log.hpp"
#include "tests/support/console_log.hpp"
#include "tests/support/fixtures.hpp"

namespace velk {
namespace {

using fw::Answer;
using fw::Json;
using testing::EnvVar;
using testing::TempDir;

// Gives each test its own folder, runtime and state, and runs commands through dispatch_command.
// Members are built in declaration order and destroyed in reverse: path is derived from dir and
// app from rt, so those must come first, and console must end before dir goes away.
class ConfigCommands : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path path = dir / "com.velk.web/config.json";
  std::shared_ptr<testing::RecordingRuntime> rt = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app{rt};
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::optional<testing::ConsoleLog> console;
  // Cleared for the whole test, so that a value in the surrounding environment cannot replace the
  // built-in default. A test that needs a value declares its own EnvVar in its body, which is
  // destroyed before this one.
  EnvVar url{"VELK_SERVER_URL", std::nullopt};

  void SetUp() override {
    state->config_path = path;
    // An address that no test writes to the file, so a later comparison tells whether the
    // in-memory copy was replaced or left alone.
    state->app_config.value.server_url = "wss://in-memory/ws";
    app.manage(state);
    // The folder exists but the file does not: the starting point for the missing-file cases.
    // Tests about a missing or wrong folder remove it themselves.
    std::filesystem::create_directories(path.parent_path());
    console.emplace(dir / "console.txt");
    ASSERT_TRUE(console->installed());
  }
  void TearDown() override { console.reset(); }

  // Dispatches one command and blocks until it is answered. EXPECT is used since ASSERT only works
  // in functions that return void, so a refused dispatch is recorded as a failure and wait is
  // still entered.
  Answer call(const std::string& name, const Json& args = Json::object()) {
    testing::Call c;
    EXPECT_TRUE(dispatch_command(app, name, args, c.responder));
    return c.wait();
  }
  std::string log_text() { return console->text(); }
};

TEST_F(ConfigCommands, AFileThatCannotBeReadIsAnErrorAndNeverSilent) {
  // silent_update true, and one byte that is not UTF-8 inside a text.
  testing::write_file(path, "{\"server_url\": \"wss://h/ws\", \"db_path\": \"d\xff\", \"silent_update\": true}");
  Answer got = call("get_app_config");
  ASSERT_EQ(got.kind, Answer::Kind::Error);
  EXPECT_EQ(got.error, "stream did not contain valid UTF-8");
  // The same unreadable file must not switch silent updates on: its bytes say true, yet the
  // updater reports false, and does so as a normal answer rather than an error.
  Answer info = call("get_updater_info");
  ASSERT_EQ(info.kind, Answer::Kind::Text) << info.error;
  EXPECT_EQ(Json::parse(info.text)["silentUpdate"], false);
}

struct GetCase {
  const char* name;
  std::optional<std::string> file;  // "<dir>": a directory in its place
  std::optional<std::string> env_url;
  std::optional<nlohmann::ordered_json> answer;  // else the error below
  std::string error;
};

class GetAppConfig : public ConfigCommands, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetAppConfig, AnswersTheFileAsItStands) {
  const GetCase& c = GetParam();
  EnvVar env("VELK_SERVER_URL", c.env_url);
  if (c.file) {
    if (*c.file == "<dir>") std::filesystem::create_directory(path);
    else testing::write_file(path, *c.file);
  }
  Answer a = call("get_app_config");
  if (c.answer) {
    // Compact JSON with the five keys in the record's order, as the page receives it.
    ASSERT_EQ(a.kind, Answer::Kind::Text) << a.error;
    // Compares text, not parsed values, so key order and spacing count as well.
    EXPECT_EQ(a.text, c.answer->dump());
  } else {
    ASSERT_EQ(a.kind, Answer::Kind::Error);
    EXPECT_EQ(a.error, c.error);
  }
  if (!c.file) {
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file is not created";
  }
  EXPECT_EQ(log_text(), "") << "get_app_config logs nothing";
}

// Builds the expected record from the address and up to four optional values, null where left out.
// ordered_json keeps the order written here, while plain Json would sort the keys and
// "attachments_path" would come first.
nlohmann::ordered_json five(Json url, Json db = nullptr, Json att = nullptr, Json logs = nullptr, Json silent = nullptr) {
  return nlohmann::ordered_json{{"server_url", url}, {"db_path", db}, {"attachments_path", att}, {"logs_dir", logs}, {"silent_update", silent}};
}

// An array is read by position, so its fifth element is silent_update. Only a missing file falls
// back to the variable or the default; an empty one is a parse error. In WrongType the 7 is the
// 14th character of the line, which gives the column in the message.
INSTANTIATE_TEST_SUITE_P(
    Files, GetAppConfig,
    ::testing::Values(
        GetCase{"MissingGivesBuiltInDefault", std::nullopt, std::nullopt, five("wss://server.velk.invalid/ws"), ""},
        GetCase{"MissingGivesVariableTrimmed", std::nullopt, "  wss://env/ws \t", five("wss://env/ws"), ""},
        GetCase{"ExtraKeyDropped", R"({"server_url": "ws://h/ws", "theme": "dark", "silent_update": true})",
                std::nullopt, five("ws://h/ws", nullptr, nullptr, nullptr, true), ""},
        GetCase{"ArrayForm", R"(["a", "b", "c", "d", false])", std::nullopt, five("a", "b", "c", "d", false), ""},
        GetCase{"EmptyFile", "", std::nullopt, std::nullopt, "EOF while parsing a value at line 1 column 0"},
        GetCase{"WrongType", R"({"logs_dir": 7})", std::nullopt, std::nullopt,
                "invalid type: integer `7`, expected a string at line 1 column 14"},
        GetCase{"NotUtf8", "{\"db_path\": \"\xFF\"}", std::nullopt, std::nullopt, "stream did not contain valid UTF-8"},
        GetCase{"DirectoryInItsPlace", "<dir>", std::nullopt, std::nullopt, "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a plain file where the folder should be, opening fails with a different system error than a
// missing file does. Only the missing file may lead to defaults.
TEST_F(ConfigCommands, GetFailsWhenTheFolderIsAFileRatherThanAnsweringDefaults) {
  std::filesystem::remove_all(path.parent_path());
  testing::write_file(path.parent_path(), "not a folder");
  Answer a = call("get_app_config");
  ASSERT_EQ(a.kind, Answer::Kind::Error);
  EXPECT_EQ(a.error, "Not a directory");
}

struct SaveCase {
  const char* name;
  std::optional<std::string> file_before;
  Json args;
  AppConfig written;
};

class SaveAppConfig : public ConfigCommands, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveAppConfig, WritesTheRecordThenReplacesTheCopy) {
  const SaveCase& c = GetParam();
  if (c.file_before) testing::write_file(path, *c.file_before);
  Answer a = call("save_app_config", c.args);
  ASSERT_EQ(a.kind, Answer::Kind::Value) << a.error;
  EXPECT_EQ(a.value, Json(nullptr));
  std::string pretty = *app_config_to_pretty_json(c.written);
  EXPECT_EQ(testing::read_file(path), pretty);
  EXPECT_EQ(state->app_config.value, c.written);
  std::string log = log_text();
  auto info = log.find(" INFO [App] Config saved successfully: " + pretty + "\n");
  EXPECT_NE(info, std::string::npos) << log;
  auto warn = log.find(" WARN [App] save_app_config received a null server_url");
  if (c.written.server_url) EXPECT_EQ(warn, std::string::npos);
  else EXPECT_GT(warn, info) << "the null-address warning follows the save";
}

// An omitted silentUpdate is taken from the file, but an omitted path is not: db_path "old"
// becomes null. If the file cannot be parsed there is nothing to carry over, and the save still
// goes through with null. An explicit false beats true in the file, and an empty logsDir stays an
// empty string. Unknown arguments such as client_id are ignored.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SaveAppConfig,
    ::testing::Values(
        SaveCase{"OnlyAddressKeepsSilentFromFile", R"({"db_path": "old", "silent_update": true})",
                 Json{{"serverUrl", "ws://new/ws"}, {"client_id", "c1"}},
                 AppConfig{"ws://new/ws", std::nullopt, std::nullopt, std::nullopt, true}},
        SaveCase{"CorruptFileGivesNullSilent", "{\"silent_update\": tr", Json{{"serverUrl", "ws://n/ws"}},
                 AppConfig{"ws://n/ws", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        SaveCase{"FalseOverTrue", R"({"silent_update": true})",
                 Json{{"serverUrl", "a"}, {"dbPath", "b"}, {"attachmentsPath", "c"}, {"logsDir", ""}, {"silentUpdate", false}},
                 AppConfig{"a", "b", "c", "", false}},
        SaveCase{"NullAddressSavedWithWarning", std::nullopt, Json{{"serverUrl", nullptr}, {"silentUpdate", nullptr}},
                 AppConfig{}},
        SaveCase{"NoFileAndNoFolder", std::nullopt, Json{{"serverUrl", "x"}, {"silentUpdate", true}},
                 AppConfig{"x", std::nullopt, std::nullopt, std::nullopt, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The literal is split after \x85 because a hex escape takes every hex digit that follows, and the
// 05 of the date would be swallowed.
TEST_F(ConfigCommands, SavedValuesCannotForgeLogLines) {
  // JSON escapes line breaks itself; a next-line control (U+0085) and DEL pass through it.
  std::string forged = "ws://h/ws\xC2\x85" "05/03/26 14:07:09 ERROR [App] forged\x7f";
  ASSERT_EQ(call("save_app_config", Json{{"serverUrl", forged}, {"dbPath", "a\nb"}}).kind, Answer::Kind::Value);
  std::string log = log_text();
  EXPECT_NE(log.find("\"server_url\": \"ws://h/ws\\u{85}05/03/26 14:07:09 ERROR [App] forged\\u{7f}\",\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"db_path\": \"a\\nb\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\xC2\x85"), std::string::npos);
}

TEST_F(ConfigCommands, SaveIntoAMissingFolderCreatesIt) {
  std::filesystem::remove_all(path.parent_path());
  ASSERT_EQ(call("save_app_config", Json{{"serverUrl", "x"}}).kind, Answer::Kind::Value);
  EXPECT_EQ(parse_app_config(testing::read_file(path))->server_url, "x");
}

// Arguments are checked before the file or the copy is touched, so one look at both after the loop
// covers the three cases. In the last case the message names logsDir although serverUrl is missing
// too.
TEST_F(ConfigCommands, SaveRefusesWrongArgumentsBeforeTouchingAnything) {
  testing::write_file(path, "{}");
  struct Case {
    Json args;
    std::string error;
  } cases[] = {
      {Json{{"serverUrl", 5}}, "invalid args `serverUrl` for command `save_app_config`: invalid type: integer `5`, expected a string"},
      {Json{{"serverUrl", "x"}, {"silentUpdate", "true"}},
       "invalid args `silentUpdate` for command `save_app_config`: invalid type: string \"true\", expected a boolean"},
      {Json{{"logsDir", Json::array()}}, "invalid args `logsDir` for command `save_app_config`: invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    Answer a = call("save_app_config", c.args);
    ASSERT_EQ(a.kind, Answer::Kind::Error);
    EXPECT_EQ(a.error, c.error);
  }
  EXPECT_EQ(testing::read_file(path), "{}");
  EXPECT_EQ(state->app_config.value.server_url, "wss://in-memory/ws");
}

// The cases build on each other: the first puts a directory at the file's path, the second removes
// the whole folder and puts a file there, so that the save fails one step earlier. The log is not
// cleared between them, which is why each expects a different warning.
TEST_F(ConfigCommands, FailedSaveLeavesTheCopyAndAnswersTheSystemText) {
  struct Case {
    std::function<void()> prepare;
    std::string warning;
  } cases[] = {
      {[&] { std::filesystem::create_directory(path); }, " WARN [App] Failed to write config file: "},
      {[&] {
         std::filesystem::remove_all(path.parent_path());
         testing::write_file(path.parent_path(), "file");
       },
       " WARN [App] Failed to create config directory: "},
  };
  for (const auto& c : cases) {
    c.prepare();
    Answer a = call("save_app_config", Json{{"serverUrl", "ws://lost/ws"}});
    ASSERT_EQ(a.kind, Answer::Kind::Error);
    EXPECT_FALSE(a.error.starts_with("[App]"));
    EXPECT_NE(log_text().find(c.warning + a.error + "\n"), std::string::npos) << log_text();
    EXPECT_EQ(state->app_config.value.server_url, "wss://in-memory/ws");
  }
}

TEST_F(ConfigCommands, SaveToAFileThatMayNotBeWrittenIsRefusedWithTheFileUnchanged) {
  const std::string before = "{\"server_url\": \"wss://kept/ws\"}";
  testing::write_file(path, before);
  // The superuser may write any file, so the refusal comes from the injected check.
  set_write_check([&](const std::filesystem::path& p) { return p == path ? EACCES : 0; });
  Answer a = call("save_app_config", Json{{"serverUrl", "ws://new/ws"}});
  // Removed before the first ASSERT, which would leave the test at once: the check refers to this
  // fixture's path and would otherwise stay in force for later tests.
  set_write_check({});
  ASSERT_EQ(a.kind, Answer::Kind::Error);
  EXPECT_EQ(a.error, "Permission denied");
  EXPECT_NE(log_text().find(" WARN [App] Failed to write config file: Permission denied\n"), std::string::npos);
  EXPECT_EQ(testing::read_file(path), before);
  EXPECT_EQ(state->app_config.value.server_url, "wss://in-memory/ws");
}

// Twenty-four saves are dispatched before the first answer is awaited. Which one comes last is
// left open; what is required is that file and copy end up holding the same record. Alternating
// silentUpdate helps to expose a mixture of two saves.
TEST_F(ConfigCommands, OverlappingSavesLeaveFileAndCopyAlike) {
  std::vector<testing::Call> calls(24);
  for (std::size_t i = 0; i < calls.size(); ++i)
    ASSERT_TRUE(dispatch_command(app, "save_app_config",
                                 Json{{"serverUrl", fmt::format("ws://h{}/ws", i)}, {"silentUpdate", i % 2 == 0}},
                                 calls[i].responder));
  for (auto& c : calls) ASSERT_EQ(c.wait().kind, Answer::Kind::Value);
  EXPECT_EQ(*parse_app_config(testing::read_file(path)), state->app_config.value);
}

// An application without a managed AppState answers with an error naming the command instead of
// leaving the caller waiting.
TEST_F(ConfigCommands, WithoutStateBothAnswerAnError) {
  auto bare = fw::ApplicationHandle(std::make_shared<testing::RecordingRuntime>());
  for (const char* name : {"get_app_config", "save_app_config"}) {
    testing::Call c;
    ASSERT_TRUE(dispatch_command(bare, name, Json::object(), c.responder));
    Answer a = c.wait();
    ASSERT_EQ(a.kind, Answer::Kind::Error);
    EXPECT_EQ(a.error, fmt::format("state not managed for command `{}`", name));
  }
}

}  // namespace
}  // namespace velk
