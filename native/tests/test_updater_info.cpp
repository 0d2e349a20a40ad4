// get_updater_info: version, platform and the silent-update setting read afresh from config.json.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/command_table.hpp"
#include "framework/json_depth.hpp"
#include "lib/app_state.hpp"
#include "tests/support/recording_runtime.hpp"
#include "updater/updater_info.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Asks for get_updater_info through the command table, the way a front-end call arrives, and
// compares the whole JSON answer. Each parameterised case puts one config.json into a folder of
// its own, registers its path in an AppState and expects silentUpdate to follow that file. A file
// that is missing, malformed, not UTF-8 or nested too deeply counts as false and not as an error,
// and so does an application with no state.
Json call_updater_info(const ApplicationHandle& app) {
  std::optional<fw::Answer> got;
  // The responder stores into a local that is checked as soon as dispatch_command returns, so this
  // works only because the command answers before it returns.
  Responder r([&](fw::Answer a) { got = std::move(a); });
  EXPECT_TRUE(dispatch_command(app, "get_updater_info", {{"client_id", "x"}}, r));
  EXPECT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, fw::Answer::Kind::Text) << got->error;
  // Keys in the record's order: version, platform, silentUpdate.
  EXPECT_EQ(got->text.find("{\"version\":"), 0u) << got->text;
  EXPECT_LT(got->text.find("\"platform\""), got->text.find("\"silentUpdate\""));
  return Json::parse(got->text);
}

// A printf format: %s takes a bare JSON literal such as true or null, without quotes. Any other
// percent sign added here would have to be doubled.
const char* kConfig = R"({
  "server_url": null,
  "db_path": null,
  "attachments_path": null,
  "logs_dir": null,
  "silent_update": %s
})";

std::string config_with(const char* silent) {
  // The filled-in text is well under 256 bytes; snprintf would cut a longer one short and leave
  // invalid JSON.
  char buf[256];
  std::snprintf(buf, sizeof buf, kConfig, silent);
  return buf;
}

// silent_update true beside a member that makes the file `depth` levels deep.
std::string nested_config(std::size_t depth) {
  // The outer object is the first level, so depth - 1 arrays follow: a depth of 3 gives [[]] as
  // the value of junk. The depth must be at least 1, or the subtraction wraps.
  return R"({"silent_update": true, "junk": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

struct Case {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file
  bool want;
};

class UpdaterInfo : public ::testing::TestWithParam<Case> {};

TEST_P(UpdaterInfo, ReadsSilentUpdateAfreshFromTheFile) {
  // The process id and the case name keep test processes that run at the same time out of each
  // other's folders.
  auto dir = fs::temp_directory_path() / ("velk-updater-" + std::to_string(::getpid()) + GetParam().name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto rt = std::make_shared<testing::RecordingRuntime>();
  ApplicationHandle app(rt);
  auto state = std::make_shared<AppState>();
  state->config_path = dir / "config.json";
  app.manage(state);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  if (GetParam().file) std::ofstream(state->config_path, std::ios::binary) << *GetParam().file;

  Json info = call_updater_info(app);
  EXPECT_EQ(info, (Json{{"version", "3.2.8"}, {"platform", "linux"}, {"silentUpdate", GetParam().want}}));
  fs::remove_all(dir);
}

// The invalid UTF-8 and too deeply nested files do say silent_update true and still give false: a
// file is taken as a whole or not at all. The two nested cases sit on either side of the limit,
// which itself is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterInfo,
    ::testing::Values(Case{"SilentTrue", config_with("true"), true}, Case{"SilentFalse", config_with("false"), false},
                      Case{"SilentNull", config_with("null"), false}, Case{"NoFile", std::nullopt, false},
                      Case{"NotJson", std::string("{ silent_update: true"), false},
                      Case{"KeyAbsent", std::string(R"({"server_url": null})"), false},
                      Case{"InvalidUtf8", std::string("{\"db_path\": \"\xff\", \"silent_update\": true}"), false},
                      Case{"NestedToTheLimit", nested_config(fw::kMaxJsonDepth), true},
                      Case{"NestedPastTheLimit", nested_config(fw::kMaxJsonDepth + 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdaterInfoWithoutState, AnswersFalseWhenNoStateIsRegistered) {
  EXPECT_EQ(call_updater_info(ApplicationHandle()),
            (Json{{"version", "3.2.8"}, {"platform", "linux"}, {"silentUpdate", false}}));
}

TEST(UpdaterInfoWithoutState, AFolderInPlaceOfTheFileReadsAsFalse) {
  auto dir = fs::temp_directory_path() / ("velk-updater-dir-" + std::to_string(::getpid()));
  // Makes config.json itself a directory. Linux lets a directory be opened for reading and fails
  // only at the read, so a successful open alone proves nothing.
  fs::create_directories(dir / "config.json");
  EXPECT_FALSE(configured_silent_update_at(dir / "config.json"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velk
