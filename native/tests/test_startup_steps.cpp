// The steps before the window: the .env file, the early configuration and the log folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/config_file.hpp"
#include "lib/env.hpp"
#include "lib/startup_steps.hpp"
#include "tests/support/fixtures.hpp"

namespace velk {
namespace {

using testing::EnvVar;
using testing::TempDir;

// Calls the steps that come before the window directly in the test process: loading .env text and
// files, reading config.json early, and choosing, creating and opening the log folder. These steps
// work through the process environment, so the tests first put the variables they depend on into a
// known state with EnvVar, where std::nullopt means unset. The log tests follow the order of
// start-up: choose_log_dir picks a folder from the configuration, the variable or the default,
// make_log_folder creates it with the right mode, and start_logging returns an error when that
// cannot work.
TEST(Dotenv, AppliesInOrderWithoutReplacingAndStopsAtAMalformedLine) {
  EnvVar a("VELK_T_A", std::nullopt), b("VELK_T_B", "from the environment"), c("VELK_T_C", std::nullopt),
      d("VELK_T_D", std::nullopt), e("VELK_T_E", std::nullopt), f("VELK_T_F", std::nullopt);
  auto out = env::apply_dotenv_text(
      "# comment\n"
      "\n"
      "VELK_T_A=first\n"
      "VELK_T_A=second\n"
      "VELK_T_B=from the file\n"
      "export VELK_T_C = 'single # kept' # comment\n"
      "VELK_T_D=\"line\\nbreak\"\n"
      "this line is malformed\n"
      "VELK_T_E=never\n");
  EXPECT_EQ(out.malformed_line, 8);
  EXPECT_STREQ(std::getenv("VELK_T_A"), "first");
  EXPECT_STREQ(std::getenv("VELK_T_B"), "from the environment");
  // Spaces around the equals sign and a leading export are accepted. Inside single quotes the #
  // belongs to the value; after the closing quote it starts a comment.
  EXPECT_STREQ(std::getenv("VELK_T_C"), "single # kept");
  // The text holds a backslash and an n, which double quotes turn into a real line break.
  EXPECT_STREQ(std::getenv("VELK_T_D"), "line\nbreak");
  EXPECT_EQ(std::getenv("VELK_T_E"), nullptr);

  // In turn: a quote never closed, a name starting with a digit, text after the closing quote, an
  // empty name, and a quote opened inside a bare value and never closed.
  for (const char* bad : {"VELK_T_F=\"open", "1VELK=x", "VELK_T_F='a' trailing", "=x", "VELK_T_F=a\"b"}) {
    auto r = env::apply_dotenv_text(bad);
    EXPECT_EQ(r.malformed_line, 1) << bad;
    // A malformed line sets nothing, not even the part before the mistake.
    EXPECT_EQ(std::getenv("VELK_T_F"), nullptr) << bad;
  }
}

TEST(Dotenv, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  EnvVar a("VELK_T_BOM", std::nullopt), b("VELK_T_BOM2", std::nullopt);
  // Left in place, the three mark bytes would become part of the first name and VELK_T_BOM would
  // stay unset. The carriage returns must not end up in the values either.
  auto out = env::apply_dotenv_text("\xEF\xBB\xBFVELK_T_BOM=first\r\nVELK_T_BOM2=second\r\n");
  EXPECT_EQ(out.malformed_line, std::nullopt);
  EXPECT_STREQ(std::getenv("VELK_T_BOM"), "first");
  EXPECT_STREQ(std::getenv("VELK_T_BOM2"), "second");
}

TEST(Dotenv, FirstFileFromTheWorkingFolderUpwards) {
  TempDir dir;
  // b and c hold no .env, so the search climbs from c through b to a and stops there, before it
  // reaches the root's file.
  std::filesystem::create_directories(dir / "a/b/c");
  testing::write_file(dir / "a/.env", "VELK_T_UP=from a\n");
  testing::write_file(dir / ".env", "VELK_T_UP=from the root\nVELK_T_ROOT=x\n");
  EnvVar up("VELK_T_UP", std::nullopt), root("VELK_T_ROOT", std::nullopt);
  auto out = env::load_dotenv(dir / "a/b/c");
  EXPECT_EQ(out.file, dir / "a/.env");
  EXPECT_STREQ(std::getenv("VELK_T_UP"), "from a");
  EXPECT_EQ(std::getenv("VELK_T_ROOT"), nullptr) << "only the first file found is loaded";
}

// Valid configuration text of exactly `bytes` bytes.
std::string config_of_size(std::size_t bytes) {
  const std::string shell = R"({"db_path": ""})";
  std::string text = shell;
  // size() - 2 is the index of the closing quote, so the filler lands inside the string. The shell
  // is 15 bytes long: for 20 bytes, 5 letters go in. A size below 15 would wrap the unsigned
  // subtraction.
  text.insert(shell.size() - 2, bytes - shell.size(), 'x');
  return text;
}

TEST(EarlyConfig, MissingIsSilentOthersWarnOnStandardError) {
  TempDir dir;
  struct Case {
    std::optional<std::string> file;  // "<dir>", "<fifo>": a directory or a FIFO in its place
    bool present;
    // The {} stands for the path, known only at run time. Column 14 in the integer case is the
    // digit itself: one brace, ten characters of quoted key, the colon and the space come before
    // it.
    std::string warning;
  } cases[] = {
      {std::nullopt, false, ""},
      {R"({"logs_dir": "/var/log/velk"})", true, ""},
      {"{\"logs_dir\": 5}", false,
       "[config] WARNING: ignoring corrupt config at {}: invalid type: integer `5`, expected a string at line 1 column 14"},
      {"\xFE\xFF", false, "[config] WARNING: could not read config at {}: stream did not contain valid UTF-8"},
      {"<dir>", false, "[config] WARNING: could not read config at {}: Is a directory"},
      {"<fifo>", false, "[config] WARNING: could not read config at {}: not a regular file"},
      {config_of_size(kMaxConfigBytes), true, ""},
      // Refused before it is read: whatever its size, nothing grows with it.
      {config_of_size(kMaxConfigBytes + 1), false, "[config] WARNING: could not read config at {}: file is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto path = dir / "config.json";
    // The case before may have left a directory or a FIFO here, so the path is cleared whatever it
    // is.
    std::filesystem::remove_all(path);
    if (c.file && *c.file == "<dir>") std::filesystem::create_directory(path);
    else if (c.file && *c.file == "<fifo>") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (c.file) testing::write_file(path, *c.file);
    auto early = read_early_config(path);
    EXPECT_EQ(early.config.has_value(), c.present);
    std::string expected = c.warning;
    if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path.string());
    EXPECT_EQ(early.warning, expected);
    if (c.file && !c.file->starts_with("<")) {
      EXPECT_EQ(testing::read_file(path), *c.file) << "never written";
    }
  }
}

TEST(LogFolder, ConfigThenVariableThenDefault) {
  // Fixes the default folder, so that the last two cases have a known answer.
  EnvVar local("LOCALAPPDATA", "/local");
  AppConfig with_dir;
  with_dir.logs_dir = "";
  struct Case {
    std::optional<AppConfig> early;
    // Unset and empty differ: an empty variable is still a choice and gives the empty path, while
    // an unset one, or one that is not valid UTF-8, falls through to the default.
    std::optional<std::string> var;
    std::string expected;
  } cases[] = {
      {with_dir, "/from/var", ""},  // an empty logs_dir is the working folder
      {AppConfig{}, "/from/var", "/from/var"},
      {std::nullopt, "", ""},
      {std::nullopt, "bad\xFF", "/local/com.velk.web/logs"},
      {std::nullopt, std::nullopt, "/local/com.velk.web/logs"},
  };
  for (const auto& c : cases) {
    EnvVar v("VELK_LOG_DIR", c.var);
    EXPECT_EQ(choose_log_dir(c.early), c.expected);
  }
}

// The folders made for the log are this user's alone; of those already there only our own default
// folder is closed to others, as a folder chosen in the configuration may be shared on purpose.
struct FolderCase {
  const char* name;
  bool default_folder;
  std::optional<unsigned> existing;  // the mode of the log folder before start-up, when it is there
  unsigned expected;
};

// Gives GoogleTest a readable name for the parameter; without it the raw bytes of the struct would
// be printed.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class LogFolderMode : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LogFolderMode, IsTheUsersAloneWhereItIsOurs) {
  TempDir dir;
  const auto& c = GetParam();
  EnvVar local("LOCALAPPDATA", (dir / "local").string());
  // Must come after LOCALAPPDATA is set, since the default folder is derived from it.
  const std::string folder = c.default_folder ? default_log_dir() : (dir / "chosen/a/logs").string();
  EnvVar chosen("VELK_LOG_DIR", c.default_folder ? std::nullopt : std::optional<std::string>(folder));
  if (c.existing) {
    // The mode is set by a separate chmod because the umask takes bits away from a newly made
    // folder but not from a chmod.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), *c.existing);
  }
  // Makes sure that the folder prepared here is the one start-up would pick; otherwise the mode
  // checks would prove nothing.
  ASSERT_EQ(choose_log_dir(std::nullopt), folder);
  make_log_folder(folder);
  const auto mode = [](const std::string& p) {
    // Zeroed first, so a failed stat yields mode 0, which matches no expected value.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return unsigned(st.st_mode & 07777);
  };
  EXPECT_EQ(mode(folder), c.expected);
  // With an existing folder the parents were made by the test itself under the current umask, so
  // their modes say nothing about make_log_folder.
  if (!c.existing) {
    // Every folder on the way that was missing.
    for (auto p = std::filesystem::path(folder).parent_path(); p != dir.path; p = p.parent_path())
      EXPECT_EQ(mode(p.string()), 0700u) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LogFolderMode,
    ::testing::Values(FolderCase{"DefaultMissing", true, std::nullopt, 0700},
                      FolderCase{"DefaultOpenToOthers", true, 0755, 0700},
                      FolderCase{"ChosenMissing", false, std::nullopt, 0700},
                      FolderCase{"ChosenAndShared", false, 0775, 0775}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(StartLogging, AFolderWhoseParentIsAFileStopsStartUp) {
  TempDir dir;
  testing::write_file(dir / "file", "x");
  EnvVar v("VELK_LOG_DIR", (dir / "file/logs").string());
  auto r = start_logging(std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Failed to open log file ")) << r.error();
  // The file in the way is neither replaced nor truncated.
  EXPECT_EQ(testing::read_file(dir / "file"), "x");
}

}  // namespace
}  // namespace velk
