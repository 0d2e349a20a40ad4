// The real executable started in a fresh home: the stop without a display, the first start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <thread>

#include "lib/config.hpp"
#include "tests/support/fixtures.hpp"
#include "velk-types/daily_log/daily_log.hpp"

namespace velk {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Runs the built executable as a child process in a temporary home and judges it by its exit code,
// its captured output and the files it leaves behind. Each test starts a Child with a complete
// environment of its own, then either waits for the exit code or polls for a file until a
// deadline. The fixture's temporary folder is the program's HOME and also holds out.txt and
// err.txt. A Child is a local of the test body, so its destructor ends a program that still runs
// before the fixture's folder goes.
const fs::path kBinary = fs::path(VELK_BINARY_DIR) / "velk-web";

struct Child {
  // Positive only while there is a child left to reap. wait_for puts it back to -1 after reaping,
  // so the destructor cannot signal an id the system may have given to another process.
  pid_t pid = -1;
  // Runs argv in its own process group with a minimal environment and output to files.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
        const fs::path& out, const fs::path& err) {
    pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      // Leaves with _exit so that the forked copy of the test program runs no exit handlers and
      // flushes no inherited buffers. 127 is the shell's code for a command that could not be run.
      if (::chdir(cwd.c_str()) != 0) ::_exit(127);
      // Opened after the chdir, so a relative path would be taken from cwd.
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      // The pointers borrow from argv and env, which outlive the exec call; both arrays must end
      // in a null pointer. execvpe looks the program up in the PATH of the calling process, not in
      // the one passed in v.
      std::vector<char*> a, v;
      for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      for (auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      v.push_back(nullptr);
      ::execvpe(a[0], a.data(), v.data());
      ::_exit(127);
    }
  }
  // The exit code, or nullopt if it is still running after the limit.
  std::optional<int> wait_for(std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // A death by signal becomes 128 plus the signal number, as in a shell: SIGTERM, 15, gives
        // 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  // The negative id addresses the whole process group made by setpgid, so helpers such as the X
  // server under xvfb-run are signalled too. SIGTERM gets five seconds before SIGKILL, and the
  // child is reaped on both ways.
  ~Child() {
    if (pid > 0) {
      ::kill(-pid, SIGTERM);
      if (!wait_for(std::chrono::seconds(5))) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }
};

class RealProgram : public ::testing::Test {
 protected:
  TempDir home;
  void SetUp() override {
    if (!fs::exists(kBinary))
      GTEST_SKIP() << kBinary << " is not built: it needs the web export (web/out); CI builds it";
    fs::create_directories(home / "work");
  }
  // This is the child's whole environment, not an addition to the test's own. DISPLAY is not in
  // it, so the program finds no display even when the tests run on a desktop.
  std::vector<std::string> env(bool with_path = true) {
    std::vector<std::string> e = {"HOME=" + home.path.string(), "TZ=Asia/Kolkata", "NO_COLOR=1"};
    if (with_path) e.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    return e;
  }
  // The date in the name must come from the time zone the child was given: at 20:00 UTC it is
  // already 01:30 of the next day in Asia/Kolkata.
  fs::path today_log() {
    EnvVarTz tz;
    return home / (".local/share/com.velk.web/logs/velk-" + daily_log::local_date_today() + ".log");
  }
  struct EnvVarTz {
    testing::EnvVar v{"TZ", "Asia/Kolkata"};
    // The member v is set before this body runs, so tzset already reads the new TZ.
    EnvVarTz() { ::tzset(); }
    ~EnvVarTz() { ::tzset(); }
  };
};

TEST_F(RealProgram, WithoutADisplayStopsWith101AfterTheLogFileExists) {
  Child c({kBinary.string()}, env(), home / "work", home / "out.txt", home / "err.txt");
  auto code = c.wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 101);
  std::string err = testing::read_file(home / "err.txt");
  EXPECT_NE(err.find("display"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(today_log())) << today_log();
  std::string out = testing::read_file(home / "out.txt");
  EXPECT_NE(out.find(" INFO [timezone] Detected via localtime: +05:30:00\n"), std::string::npos) << out;
  EXPECT_EQ(testing::read_file(today_log()), out) << "the file copy matches the console copy";
}

// A regular file in the middle of the path makes creating the folder fail even for root, which a
// permission bit would not.
TEST_F(RealProgram, UnusableLogFolderStopsWith101BeforeTheWindow) {
  testing::write_file(home / "blocker", "a file");
  auto e = env();
  e.push_back("VELK_LOG_DIR=" + (home / "blocker/logs").string());
  Child c({kBinary.string()}, e, home / "work", home / "out.txt", home / "err.txt");
  auto code = c.wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 101);
  EXPECT_TRUE(testing::read_file(home / "err.txt").starts_with("Failed to open log file"));
}

TEST_F(RealProgram, FirstStartWithADisplayCreatesTheConfigFile) {
  if (::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  Child c({"xvfb-run", "-a", kBinary.string()}, env(), home / "work", home / "out.txt", home / "err.txt");
  fs::path config = home / ".config/com.velk.web/config.json";
  // One deadline covers both polls below, so the file and the log line together have 40 seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!fs::exists(config) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(config)) << testing::read_file(home / "err.txt");
  // Set-up logs this once it is done with the file, so nothing rewrites it after.
  const std::string done = " INFO [App] Will attempt connection to server: ";
  // The file can exist before its text is complete, so the content is compared only after this
  // line has appeared.
  while (testing::read_file(home / "out.txt").find(done) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(testing::read_file(home / "out.txt").find(done), std::string::npos) << testing::read_file(home / "out.txt");
  // Compared as exact text: key order, two-space indent, explicit nulls and no line end after the
  // last brace.
  EXPECT_EQ(testing::read_file(config),
            "{\n"
            "  \"server_url\": \"wss://server.velk.invalid/ws\",\n"
            "  \"db_path\": null,\n"
            "  \"attachments_path\": null,\n"
            "  \"logs_dir\": null,\n"
            "  \"silent_update\": null\n"
            "}");
  std::string out = testing::read_file(home / "out.txt");
  EXPECT_NE(out.find(" INFO [App] Created default config at " + config.string() + "\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace velk
