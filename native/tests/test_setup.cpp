// The set-up step over every state config.json can be in.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "lib/app_state.hpp"
#include "lib/config_file.hpp"
#include "lib/log.hpp"
#include "app/setup.hpp"
#include "tests/support/console_log.hpp"
#include "tests/support/fixtures.hpp"

namespace velk {
namespace {

using testing::EnvVar;
using testing::TempDir;

// These markers share a field with literal file contents. The angle brackets keep them from being
// mistaken for a configuration, which is JSON text.
constexpr const char* kUnchanged = "<unchanged>";
constexpr const char* kMissing = "<missing>";

struct SetupCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file; "<dir>": a directory in its place
  std::optional<std::string> env_url;
  // A configuration handed to setup_app() by the caller, separate from whatever is on disk.
  std::optional<AppConfig> early;
  std::string file_after;                  // exact text, or kUnchanged / kMissing
  // An empty string and nullopt differ here: "" expects a start with an empty address, nullopt
  // expects no start at all.
  std::optional<std::string> started_url;  // the start-up connection's address, if started
  std::vector<std::string> log_lines;      // expected in order, after the three opening lines
};

std::string pretty(const AppConfig& c) { return *app_config_to_pretty_json(c); }

class SetupStep : public ::testing::TestWithParam<SetupCase> {
 protected:
  TempDir dir;
  // Optional so that the log can be opened in SetUp(), once the folder exists, and closed in
  // TearDown(), before the folder is removed.
  std::optional<testing::ConsoleLog> console;
  void SetUp() override {
    console.emplace(dir / "console.txt");
    ASSERT_TRUE(console->installed());
  }
  void TearDown() override { console.reset(); }
  // Splits the console file at newlines, so a message that let a raw newline through would show up
  // as two entries. Text after the last newline is dropped.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    std::string text = console->text();
    std::size_t start = 0;
    // The 18 characters are a stamp such as "05/03/26 14:07:09", which is 17 long, and the space
    // after it. Expected lines therefore begin with the level, including the blank in front of
    // INFO and WARN.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(text.substr(start + 18, nl - start - 18));  // after the timestamp
    return out;
  }
};

TEST_P(SetupStep, SettlesTheFileAndRegistersStateBeforeTheTask) {
  const SetupCase& c = GetParam();
  EnvVar url("VELK_SERVER_URL", c.env_url);
  auto path = dir / "roaming/com.velk.web/config.json";
  // With no file in the case, the parent folders are not made either, so setup_app() has to create
  // them before it can write the default.
  if (c.file) {
    std::filesystem::create_directories(path.parent_path());
    if (*c.file == "<dir>") std::filesystem::create_directory(path);
    else testing::write_file(path, *c.file);
  }

  auto rt = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app(rt);
  std::vector<std::string> started;
  bool state_was_registered = false;
  // Takes the place of the connection task. The state is looked up inside the callback because the
  // order can only be observed there; after setup_app() returns, the state would be found
  // whichever came first.
  setup_app(app, c.early, path, [&](const fw::ApplicationHandle& h, std::string u) {
    state_was_registered = h.get_managed_state<AppState>() != nullptr;
    started.push_back(std::move(u));
  });

  EXPECT_EQ(rt->focused(), std::vector<std::string>{"main"});
  if (c.file_after == kMissing) EXPECT_FALSE(std::filesystem::exists(path));
  else if (c.file_after == kUnchanged) {
    // For a directory there is no text to compare, so it is enough that it is still a directory.
    if (*c.file == "<dir>") EXPECT_TRUE(std::filesystem::is_directory(path));
    else EXPECT_EQ(testing::read_file(path), *c.file);
  } else {
    EXPECT_EQ(testing::read_file(path), c.file_after);
  }
  // Only config.json may be in the folder. A temporary file left behind by a write would make the
  // count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1) << "no stray files";

  if (c.started_url) {
    // Comparing the whole vector also catches a second start, not just a wrong address.
    EXPECT_EQ(started, std::vector<std::string>{*c.started_url});
    EXPECT_TRUE(state_was_registered);
  } else {
    EXPECT_TRUE(started.empty());
  }

  auto state = app.get_managed_state<AppState>();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->config_path, path);
  // The stored configuration must carry the same address that was given to the task, including an
  // empty one.
  if (c.started_url) EXPECT_EQ(state->app_config.value.server_url, c.started_url);
  else EXPECT_FALSE(state->app_config.value.server_url.has_value());

  auto lines = messages();
  // These two lines come first in every case, whatever state the file is in; the lines of the case
  // follow them.
  std::vector<std::string> expected = {" INFO [App] Running in desktop mode - showing main window",
                                       " INFO [App] Config path: " + path.string()};
  for (const auto& l : c.log_lines) {
    std::string line = l;
    // The temporary folder is known only at run time, so the table writes {path} and the 6
    // characters of that marker are replaced here. Only the first one in a line is filled in.
    if (auto at = line.find("{path}"); at != std::string::npos) line.replace(at, 6, path.string());
    expected.push_back(line);
  }
  // Equality over the full list makes an extra, missing or reordered message fail the case.
  EXPECT_EQ(lines, expected);
}

// The address expected when neither the file, the early copy nor the variable supplies one.
const std::string kDefaultUrl = "wss://server.velk.invalid/ws";
AppConfig url_only(std::string u) {
  AppConfig c;
  c.server_url = std::move(u);
  return c;
}

// A missing file is created, using the trimmed variable if set; a readable one without
// silent_update is rewritten with it; an unreadable one is left alone while the default address is
// used. Columns count characters: the truncated text is 22 long. An array of four values is
// accepted, one of two is not. For the size case the filler alone is kMaxConfigBytes long, so the
// surrounding JSON takes it over the limit. The word silent_update inside db_path is enough to
// prevent the backfill. The early copy keeps its own fields and gains only the address.
INSTANTIATE_TEST_SUITE_P(
    FileStates, SetupStep,
    ::testing::Values(
        SetupCase{"Missing", std::nullopt, std::nullopt, std::nullopt, pretty(url_only(kDefaultUrl)), kDefaultUrl,
                  {" INFO [App] Created default config at {path}",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"MissingWithVariable", std::nullopt, " wss://mine.example/ws ", std::nullopt,
                  pretty(url_only("wss://mine.example/ws")), "wss://mine.example/ws",
                  {" INFO [App] Created default config at {path}",
                   " INFO [App] Will attempt connection to server: wss://mine.example/ws"}},
        SetupCase{"NullAddressIgnoresVariable", R"({"server_url": null})", "wss://mine.example/ws", std::nullopt,
                  pretty({}), std::nullopt,
                  {" INFO [App] Backfilled silent_update key in {path}",
                   " INFO [App] No server URL configured. User will enter it on the login screen."}},
        SetupCase{"EmptyObject", "{}", std::nullopt, std::nullopt, pretty({}), std::nullopt,
                  {" INFO [App] Backfilled silent_update key in {path}",
                   " INFO [App] No server URL configured. User will enter it on the login screen."}},
        SetupCase{"Truncated", R"({"server_url": "ws://a)", std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Ignoring corrupt config at {path}: EOF while parsing a string at line 1 column 22. "
                   "Falling back to defaults without overwriting the file.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"EmptyFile", "", std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Ignoring corrupt config at {path}: EOF while parsing a value at line 1 column 0. "
                   "Falling back to defaults without overwriting the file.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"ArrayOfStrings", R"(["a", "b"])", std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Ignoring corrupt config at {path}: invalid length 2, expected struct AppConfig with 5 "
                   "elements at line 1 column 10. Falling back to defaults without overwriting the file.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"NotUtf8", "{\"server_url\": \"\xC0\xAF\"}", std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Could not read config at {path}: stream did not contain valid UTF-8. Falling back to "
                   "defaults.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"LargerThanAConfiguration",
                  R"({"server_url": "ws://h/ws", "db_path": ")" + std::string(kMaxConfigBytes, 'x') + R"("})",
                  std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Could not read config at {path}: file is larger than 1048576 bytes. Falling back to "
                   "defaults.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"DirectoryInItsPlace", "<dir>", std::nullopt, std::nullopt, kUnchanged, kDefaultUrl,
                  {" WARN [App] Could not read config at {path}: Is a directory. Falling back to defaults.",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}},
        SetupCase{"WordInAValueBlocksBackfill", R"({"server_url": "ws://h/ws", "db_path": "C:\\silent_update"})",
                  std::nullopt, std::nullopt, kUnchanged, "ws://h/ws",
                  {" INFO [App] Will attempt connection to server: ws://h/ws"}},
        SetupCase{"EmptyAddressStillStarts", R"({"server_url": "", "silent_update": true})", std::nullopt,
                  std::nullopt, kUnchanged, "", {" INFO [App] Will attempt connection to server: "}},
        SetupCase{"ArrayFormIsBackfilledAsObject", R"(["ws://h/ws", null, "att", null])", std::nullopt, std::nullopt,
                  pretty(AppConfig{"ws://h/ws", std::nullopt, "att", std::nullopt, std::nullopt}), "ws://h/ws",
                  {" INFO [App] Backfilled silent_update key in {path}",
                   " INFO [App] Will attempt connection to server: ws://h/ws"}},
        SetupCase{"AddressCannotForgeALogLine",
                  R"({"server_url": "ws://h/ws\n05/03/26 14:07:09 ERROR [App] forged", "silent_update": null})",
                  std::nullopt, std::nullopt, kUnchanged, "ws://h/ws\n05/03/26 14:07:09 ERROR [App] forged",
                  {" INFO [App] Will attempt connection to server: ws://h/ws\\n05/03/26 14:07:09 ERROR [App] forged"}},
        SetupCase{"EarlyCopyWrittenWhenFileMissing", std::nullopt, std::nullopt,
                  AppConfig{std::nullopt, "db", std::nullopt, "/logs", true},
                  pretty(AppConfig{kDefaultUrl, "db", std::nullopt, "/logs", true}), kDefaultUrl,
                  {" INFO [App] Created default config at {path}",
                   " INFO [App] Will attempt connection to server: " + kDefaultUrl}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture for its folder and console but runs outside the table, so GetParam() must not
// be called here.
TEST_F(SetupStep, PathsCannotForgeLogLines) {
  // A newline is legal in a Linux file name, so the path itself can carry text that looks like a
  // complete log line.
  auto folder = dir / "roaming\n05/03/26 14:07:09 ERROR [App] forged";
  auto path = folder / "com.velk.web/config.json";
  std::filesystem::create_directories(path.parent_path());
  // Cut-off JSON is used because its warning repeats the path, which puts the folder name into a
  // second message besides "Config path".
  testing::write_file(path, R"({"server_url": "ws://a)");
  auto rt = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app(rt);
  setup_app(app, std::nullopt, path, [](const fw::ApplicationHandle&, std::string) {});
  // The same path as it should appear in the log, with the newline turned into a backslash and an
  // n.
  std::string shown = (dir / "roaming\\n05/03/26 14:07:09 ERROR [App] forged/com.velk.web/config.json").string();
  auto lines = messages();
  // Two opening lines, the warning and the connection line make four. A raw newline in either
  // message with the path would raise the count, and the assertion also protects the indexing
  // below.
  ASSERT_EQ(lines.size(), 4u) << "one line per message";
  EXPECT_EQ(lines[1], " INFO [App] Config path: " + shown);
  EXPECT_EQ(lines[2], " WARN [App] Ignoring corrupt config at " + shown +
                          ": EOF while parsing a string at line 1 column 22. Falling back to defaults without "
                          "overwriting the file.");
}

// Set-up has to carry on when the configuration cannot be stored: the state is still registered
// with the defaults and the connection still starts, once.
TEST(SetupStepFolders, UnwritableFolderIsIgnoredAndStateStillRegistered) {
  TempDir dir;
  // A regular file named like the parent folder makes creating the directories below it fail, and
  // unlike removed write permission this also holds when the tests run as root.
  testing::write_file(dir / "roaming", "a file where the folder should be");
  auto rt = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app(rt);
  // Without a value for the variable, the result can be compared with the built-in defaults
  // whatever the machine running the tests has set.
  EnvVar url("VELK_SERVER_URL", std::nullopt);
  int starts = 0;
  setup_app(app, std::nullopt, dir / "roaming/com.velk.web/config.json",
            [&](const fw::ApplicationHandle&, std::string) { ++starts; });
  auto state = app.get_managed_state<AppState>();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->app_config.value, default_app_config());
  EXPECT_EQ(starts, 1);
  // The obstacle must survive as it was; set-up may not delete or replace it to make room for its
  // folder.
  EXPECT_EQ(testing::read_file(dir / "roaming"), "a file where the folder should be");
}

}  // namespace
}  // namespace velk
