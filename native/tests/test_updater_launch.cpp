// launch_installer: containment on resolved paths, the fail-closed digest, the argument lists of
// both modes, the exit, and the real starts: the installer in its own session, and the waiter
// that runs it only once the process that asked has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/command_table.hpp"
#include "lib/app_state.hpp"
#include "tests/support/fixtures.hpp"
#include "updater/installer_files.hpp"
#include "updater/launch_installer.hpp"
#include "updater/sha256.hpp"

namespace velk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::TempDir;
using updater::LaunchHooks;
using updater::LaunchMode;
using updater::LaunchPlan;

// Checks the installer launch first with hooks that only record what would start, then with real
// scripts that write what they saw to a file. A launch resolves the path, requires it to lie in
// the updates folder, checks name and digest, and starts a private copy. Interactive mode starts
// it at once and asks the application to exit after a delay; silent mode leaves a waiter that
// starts it once the asking process has ended. The Launch fixture supplies a valid installer, and
// the tests change one thing at a time. Silent starts run from a forked child, whose end sets off
// the waiter.
constexpr const char* kIntegrity = "Installer failed integrity check and was not launched.";
// One answer for a path that leads out, a link to a file outside, the folder itself and an empty
// path.
constexpr const char* kOutside = "Installer path is outside the updates directory";

// A fake installer: appends its arguments, its process id and its session id to `record`.
std::string fake_installer(const fs::path& record) {
  // The session id is the sixth field of /proc/<pid>/stat, so five fields are read and dropped
  // before it. This counts right only while the process name, the second field, has no space in
  // it.
  return "#!/bin/sh\nread -r _ _ _ _ _ sid _ < /proc/$$/stat\necho \"ran $* pid=$$ sid=$sid\" >> '" + record.string() +
         "'\n";
}

// The hooks capture this object, so a Recorder has to outlive every launch that uses them.
struct Recorder {
  std::vector<LaunchPlan> plans;
  std::vector<int> exits;
  std::chrono::steady_clock::time_point exited_at;
  std::vector<int> held;  // what the recorded installers would keep open while they run
  ~Recorder() {
    for (int fd : held) ::close(fd);
  }
  LaunchHooks hooks() {
    LaunchHooks h;
    h.launch = [this](const LaunchPlan& p) -> Result<void> {
      plans.push_back(p);
      // The duplicate keeps the hold open even if the caller closes its own descriptor, as a
      // running installer would. Close-on-exec keeps it out of programs that other tests start.
      if (p.hold_fd >= 0) held.push_back(::fcntl(p.hold_fd, F_DUPFD_CLOEXEC, 3));
      return {};
    };
    // Returns instead of ending the process, so the launch comes back to the test and its result
    // can be checked.
    h.exit = [this](int code) {
      exits.push_back(code);
      exited_at = std::chrono::steady_clock::now();
    };
    return h;
  }
};

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tmp / "updates";
    fs::create_directories(dir);
    installer = dir / "VELK-3.3.0.run";
    testing::write_file(installer, fake_installer(tmp / "record"));
    digest = updater::sha256_file_hex(installer).value();
    // The expected digest lies beside the installer, under the full file name plus
    // .expected_sha256.
    testing::write_file(dir / "VELK-3.3.0.run.expected_sha256", digest);
  }
  Result<void> launch(const std::string& path, LaunchMode mode = LaunchMode::Interactive) {
    return updater::launch_installer_in(dir, path, mode, recorder.hooks());
  }

  TempDir tmp;
  fs::path dir, installer;
  std::string digest;
  Recorder recorder;
};

// Turns success and failure into one string, so a table row can state either outcome.
std::string text_of(const Result<void>& r) { return r.ok() ? "<launched>" : r.error(); }

struct PathCase {
  const char* name;
  // A function and not a string, because the temporary folder exists only once the test runs.
  std::function<std::string(const fs::path& tmp, const fs::path& dir)> path;  // may set up files
  std::string want;  // "<launched>" or the error
};

class LaunchPaths : public Launch, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LaunchPaths, AreCheckedBeforeAnythingStarts) {
  // Has to run before the launch, since many cases create, replace or remove files while building
  // the path.
  std::string path = GetParam().path(tmp.path, dir);
  EXPECT_EQ(text_of(launch(path)), GetParam().want);
  bool launched = GetParam().want == "<launched>";
  // A refused path must neither start anything nor end the application; an accepted one does each
  // exactly once, with exit code 0.
  EXPECT_EQ(recorder.plans.size(), launched ? 1u : 0u);
  EXPECT_EQ(recorder.exits, launched ? std::vector<int>{0} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchPaths,
    ::testing::Values(
        PathCase{"Plain", [](auto&, auto& d) { return (d / "VELK-3.3.0.run").string(); }, "<launched>"},
        PathCase{"ThroughASubfolderAndBack",
                 [](auto&, auto& d) {
                   // The folder has to exist for the path through it and back to resolve. The
                   // resolved path counts, so the dots alone are no reason to refuse.
                   fs::create_directories(d / "sub");
                   return (d / "sub" / ".." / "VELK-3.3.0.run").string();
                 },
                 "<launched>"},
        PathCase{"UpAndOut",
                 [](auto& t, auto& d) {
                   // A real copy waits outside, so the refusal comes from the location and not
                   // from a missing file.
                   fs::copy_file(d / "VELK-3.3.0.run", t / "VELK-3.3.0.run");
                   return (d / ".." / "VELK-3.3.0.run").string();
                 },
                 kOutside},
        PathCase{"LinkToAFileOutside",
                 [](auto& t, auto& d) {
                   fs::copy_file(d / "VELK-3.3.0.run", t / "evil.run");
                   fs::create_symlink(t / "evil.run", d / "link.run");
                   // The link even gets a matching digest, which leaves the location of its target
                   // as the only ground for refusal.
                   testing::write_file(d / "link.run.expected_sha256", updater::sha256_file_hex(t / "evil.run").value());
                   return (d / "link.run").string();
                 },
                 kOutside},
        PathCase{"TheFolderItself", [](auto&, auto& d) { return d.string(); }, kOutside},
        PathCase{"Empty", [](auto&, auto&) { return std::string(); }, kOutside},
        PathCase{"PartialFile",
                 [](auto&, auto& d) {
                   // The bytes are those of the valid installer; the ending alone makes the name
                   // unacceptable.
                   fs::copy_file(d / "VELK-3.3.0.run", d / "VELK-3.3.0.run.part");
                   return (d / "VELK-3.3.0.run.part").string();
                 },
                 "Rejected unsafe installer file name: VELK-3.3.0.run.part"},
        PathCase{"DigestFile", [](auto&, auto& d) { return (d / "VELK-3.3.0.run.expected_sha256").string(); },
                 "Rejected unsafe installer file name: VELK-3.3.0.run.expected_sha256"},
        PathCase{"HiddenName",
                 [](auto&, auto& d) {
                   fs::copy_file(d / "VELK-3.3.0.run", d / ".x.run");
                   return (d / ".x.run").string();
                 },
                 "Rejected unsafe installer file name: .x.run"},
        PathCase{"Missing", [](auto&, auto& d) { return (d / "gone.run").string(); },
                 "Installer file not found — it may have been cleaned up"},
        PathCase{"AFolder",
                 [](auto&, auto& d) {
                   fs::create_directories(d / "folder.run");
                   // The digest file is present and has the 64 characters of a SHA-256 in hex, so
                   // the refusal is about the folder and not about a missing digest.
                   testing::write_file(d / "folder.run.expected_sha256", std::string(64, 'a'));
                   return (d / "folder.run").string();
                 },
                 "Invalid installer path"},
        PathCase{"NoDigestFile",
                 [](auto&, auto& d) {
                   // No digest means no launch: a missing, blank or unreadable digest file gets
                   // the same answer as a wrong digest.
                   fs::remove(d / "VELK-3.3.0.run.expected_sha256");
                   return (d / "VELK-3.3.0.run").string();
                 },
                 kIntegrity},
        PathCase{"EmptyDigestFile",
                 [](auto&, auto& d) {
                   testing::write_file(d / "VELK-3.3.0.run.expected_sha256", " \n");
                   return (d / "VELK-3.3.0.run").string();
                 },
                 kIntegrity},
        PathCase{"DigestFileIsAFolder",
                 [](auto&, auto& d) {
                   fs::remove(d / "VELK-3.3.0.run.expected_sha256");
                   fs::create_directories(d / "VELK-3.3.0.run.expected_sha256");
                   return (d / "VELK-3.3.0.run").string();
                 },
                 kIntegrity},
        PathCase{"OtherDigest",
                 [](auto&, auto& d) {
                   // Well formed but wrong, so it is the comparison itself that fails here.
                   testing::write_file(d / "VELK-3.3.0.run.expected_sha256", std::string(64, 'f'));
                   return (d / "VELK-3.3.0.run").string();
                 },
                 kIntegrity},
        PathCase{"DigestInCapitalsWithALineEnd",
                 [](auto&, auto& d) {
                   // Upper case and a line end after the digits do not count as a difference.
                   std::string upper = updater::sha256_file_hex(d / "VELK-3.3.0.run").value();
                   for (auto& c : upper) c = char(std::toupper(c));
                   testing::write_file(d / "VELK-3.3.0.run.expected_sha256", upper + "\n");
                   return (d / "VELK-3.3.0.run").string();
                 },
                 "<launched>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Launch, StartsACheckedCopyWithTheArgumentsOfEachMode) {
  fs::create_directories(dir / "sub");
  ASSERT_TRUE(launch((dir / "sub" / ".." / "VELK-3.3.0.run").string(), LaunchMode::Silent).ok());
  ASSERT_TRUE(launch(installer.string(), LaunchMode::Interactive).ok());
  ASSERT_EQ(recorder.plans.size(), 2u);
  // Each start has a checked copy of its own, beside nothing else.
  for (auto& plan : recorder.plans) {
    EXPECT_EQ(plan.program.filename(), "VELK-3.3.0.run");
    // The copy lies in a folder directly inside the updates folder. The canonical form is needed
    // because the temporary path may itself run through a link.
    EXPECT_EQ(plan.program.parent_path().parent_path(), fs::canonical(dir));
    EXPECT_EQ(testing::read_file(plan.program), testing::read_file(installer));
  }
  // Both launches ran the same installer, yet each got its own folder, so one start cannot disturb
  // the other's file.
  EXPECT_NE(recorder.plans[0].program, recorder.plans[1].program);
  std::string silent = recorder.plans[0].program.string(), gui = recorder.plans[1].program.string();
  // The first argument is the program's own path, as argv[0] is by convention. Interactive mode
  // passes nothing after it.
  EXPECT_EQ(recorder.plans[0].args, (std::vector<std::string>{silent, "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(recorder.plans[1].args, (std::vector<std::string>{gui}));
}

TEST_F(Launch, InteractiveModeEndsTheApplicationNoSoonerThanHalfASecond) {
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(launch(installer.string()).ok());
  // Only the lower bound is checked, as a busy machine may take longer. The recorder's hooks leave
  // interactive_delay at its default, which this test relies on.
  EXPECT_GE(recorder.exited_at - start, 500ms);
}

TEST_F(Launch, AFailedStartKeepsTheApplicationRunning) {
  auto hooks = recorder.hooks();
  // Stands in for a start that the system refuses. The reason it returns is expected at the end of
  // a message that differs by mode.
  hooks.launch = [](const LaunchPlan&) -> Result<void> { return fail("Exec format error"); };
  EXPECT_EQ(text_of(updater::launch_installer_in(dir, installer.string(), LaunchMode::Silent, hooks)),
            "Could not launch silent installer: Exec format error");
  EXPECT_EQ(text_of(updater::launch_installer_in(dir, installer.string(), LaunchMode::Interactive, hooks)),
            "Could not launch installer: Exec format error");
  EXPECT_TRUE(recorder.exits.empty());
  // Nothing on disk changed: no copy left behind for a start that did not happen.
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"VELK-3.3.0.run", "VELK-3.3.0.run.expected_sha256"}));
}

// ---- the command: the mode from the argument or the configuration ------------------------

struct ModeCase {
  const char* name;
  fw::Json silent;  // null: left out
  bool configured;
  LaunchMode want;
};

class LaunchCommandMode : public ::testing::TestWithParam<ModeCase> {};

// Goes through the command itself: an explicit silent argument wins over the file in both
// directions, and without one silent_update from config.json decides.
TEST_P(LaunchCommandMode, FollowsTheArgumentElseTheConfiguration) {
  TempDir tmp;
  // The command is given no folder and works out the updates folder from this variable, which is
  // why dir below has to be com.velk.web/updates under it.
  testing::EnvVar local("LOCALAPPDATA", tmp.path.string());
  auto runtime = std::make_shared<testing::RecordingRuntime>();
  fw::ApplicationHandle app(runtime);
  auto state = std::make_shared<AppState>();
  state->config_path = tmp / "config.json";
  testing::write_file(state->config_path, GetParam().configured ? R"({"silent_update": true})" : "{}");
  app.manage(state);
  fs::path dir = tmp / "com.velk.web" / "updates";
  fs::create_directories(dir);
  testing::write_file(dir / "i.run", "#!/bin/sh\n");
  testing::write_file(dir / "i.run.expected_sha256", updater::sha256_file_hex(dir / "i.run").value());

  Recorder rec;
  auto hooks = rec.hooks();
  hooks.interactive_delay = 0ms;
  // Replaces the hooks for the whole process, because the command offers no way to pass them in.
  updater::set_launch_hooks(hooks);
  fw::Json args{{"installerPath", (dir / "i.run").string()}};
  if (!GetParam().silent.is_null()) args["silent"] = GetParam().silent;
  testing::Call call;
  dispatch_command(app, "launch_installer", args, call.responder);
  // The answer is awaited before the hooks are taken back, so they stay in place for the whole
  // launch.
  auto a = call.wait();
  // The hooks point into rec, a local of this test, so they must not stay registered after it.
  updater::set_launch_hooks({});
  ASSERT_EQ(a.kind, fw::Answer::Kind::Value) << a.error;
  EXPECT_TRUE(a.value.is_null());
  ASSERT_EQ(rec.plans.size(), 1u);
  EXPECT_EQ(rec.plans[0].mode, GetParam().want);
  EXPECT_EQ(rec.exits, std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchCommandMode,
                         ::testing::Values(ModeCase{"FalseOverConfiguredSilent", false, true, LaunchMode::Interactive},
                                           ModeCase{"AbsentFollowsSilent", nullptr, true, LaunchMode::Silent},
                                           ModeCase{"AbsentFollowsInteractive", nullptr, false, LaunchMode::Interactive},
                                           ModeCase{"TrueOverInteractive", true, false, LaunchMode::Silent}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the real starts ---------------------------------------------------------------------

bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Existence alone is not enough: the shell creates the file when it opens the redirection,
    // before echo has written to it.
    if (fs::exists(p) && !testing::read_file(p).empty()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST_F(Launch, TheInstallerRunsWithItsArgumentListInItsOwnSession) {
  // Without the execute bit the file could not be run as it lies there, so the launch has to make
  // its copy executable.
  fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::remove);
  auto hooks = recorder.hooks();
  hooks.launch = nullptr;  // the real start
  hooks.interactive_delay = 0ms;
  ASSERT_TRUE(updater::launch_installer_in(dir, installer.string(), LaunchMode::Interactive, hooks).ok());
  ASSERT_TRUE(wait_for_file(tmp / "record"));
  std::string line = testing::read_file(tmp / "record");
  // Interactive mode passes no arguments, so $* is empty and leaves two spaces after ran.
  EXPECT_EQ(line.find("ran  pid=") == 0 || line.find("ran pid=") == 0, true) << line;
  // Takes the text between pid= and the next space. In "ran  pid=120 sid=120" the label is at 5
  // and the space at 12, and 12 - 5 - 4 leaves three characters.
  auto pid = line.substr(line.find("pid=") + 4, line.find(' ', line.find("pid=")) - line.find("pid=") - 4);
  auto sid = line.substr(line.find("sid=") + 4);
  sid.erase(sid.find_last_not_of('\n') + 1);
  // A process that leads its session has a session id equal to its own process id.
  EXPECT_EQ(pid, sid) << "the installer leads its own session: " << line;
  EXPECT_EQ(recorder.exits, std::vector<int>{0});
}

// Gives an empty string for a file that cannot be opened, which proc_stat turns into nullopt; a
// process may vanish at any moment while it is being looked at.
std::string proc_text(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A process's state letter and parent, from /proc/<pid>/stat; nullopt once it is gone.
struct ProcStat {
  char state = 0;
  pid_t ppid = 0;
};
std::optional<ProcStat> proc_stat(const fs::path& proc_dir) {
  std::string stat = proc_text(proc_dir / "stat");
  // The process name stands in parentheses and may itself contain spaces or a closing one, so the
  // search runs from the end. From "812 (a b) S 640" this reads S and 640.
  auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(name_end + 1));
  ProcStat out;
  rest >> out.state >> out.ppid;
  return out;
}

// A child of `parent` that is still this program (it has started nothing) and sleeps in a read:
// the silent waiter in its wait for the end of the process that asked.
bool waiter_is_waiting(pid_t parent) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::error_code ec;
  // The error-code forms keep an entry that disappears during the walk from throwing.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    auto st = proc_stat(it->path());
    // Entries of /proc that are not processes give no stat and are skipped here too. S is an
    // interruptible sleep.
    if (!st || st->ppid != parent || st->state != 'S') continue;
    std::error_code link_ec;
    // After an exec this link would name another program, so equality shows that the child has not
    // started the installer yet. A link that cannot be read gives an empty path and matches
    // nothing.
    if (fs::read_symlink(it->path() / "exe", link_ec) != self) continue;
    // The file starts with the number of the system call the process is blocked in. The added
    // space keeps a number from matching a longer one that begins with the same digits.
    if (proc_text(it->path() / "syscall").starts_with(std::to_string(SYS_read) + " ")) return true;
  }
  return false;
}

TEST_F(Launch, TheSilentWaiterStartsTheInstallerOnlyAfterTheProcessHasEnded) {
  fs::path record = tmp / "record";
  // The test holds the write end and sends nothing: closing it is the signal that lets the child
  // finish.
  int go[2];
  // Close-on-exec keeps both ends out of any installer that gets started.
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  pid_t app = ::fork();
  if (app == 0) {
    // The "application": asks for the silent start, then stays until the test lets it end.
    ::close(go[1]);
    LaunchHooks hooks;
    // Does nothing, so the child outlives the launch and the waiter has a living process to wait
    // for.
    hooks.exit = [](int) {};
    bool ok = updater::launch_installer_in(dir, installer.string(), LaunchMode::Silent, hooks).ok();
    char byte;
    // Returns 0 at end of file, once no write end is open. The child closed its own copy of that
    // end above, as it would otherwise wait for itself. An interrupted read is tried again.
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(ok ? 0 : 3);
  }
  ::close(go[0]);
  // Waiting in its read is past the point where a start that did not wait would have started.
  bool waiting = false;
  // Polls for the waiter's state instead of sleeping for a fixed time, so the check that follows
  // has a definite moment behind it.
  for (auto end = std::chrono::steady_clock::now() + 10s; !waiting && std::chrono::steady_clock::now() < end;) {
    waiting = waiter_is_waiting(app);
    if (!waiting) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(fs::exists(record)) << "started while the process that asked still ran";
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(app, &status, 0), app);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 3 would mean that the launch itself had failed inside the child.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(wait_for_file(record));
  std::string line = testing::read_file(record);
  EXPECT_EQ(line.find("ran /S /UPDATE /R pid="), 0u) << line;
}

// What runs is the file whose digest was checked: another file renamed over the path after the
// check (before the start, or while the silent waiter waits for the exit) is not what starts.
void plant_other_installer(const fs::path& installer, const fs::path& record) {
  fs::path other = installer.parent_path() / "other";
  // Writes "unchecked" where the real one writes "ran", so the record tells which of the two files
  // started.
  testing::write_file(other, "#!/bin/sh\necho \"unchecked $*\" >> '" + record.string() + "'\n");
  fs::permissions(other, fs::perms::owner_all);
  // A rename within one folder swaps the name in a single step and leaves the old file's contents
  // untouched for whoever has it open.
  fs::rename(other, installer);
}

TEST_F(Launch, TheInteractiveStartRunsTheCheckedFile) {
  auto hooks = recorder.hooks();
  hooks.interactive_delay = 0ms;
  hooks.launch = [&](const LaunchPlan& plan) {
    // This hook runs after the digest check and before the start, which is exactly the gap under
    // test; spawn_now then performs the real start.
    plant_other_installer(installer, tmp / "record");
    return updater::spawn_now(plan);
  };
  ASSERT_TRUE(updater::launch_installer_in(dir, installer.string(), LaunchMode::Interactive, hooks).ok());
  ASSERT_TRUE(wait_for_file(tmp / "record"));
  std::string line = testing::read_file(tmp / "record");
  EXPECT_EQ(line.find("ran "), 0u) << line;
}

TEST_F(Launch, TheSilentStartAfterTheExitRunsTheCheckedFile) {
  fs::path record = tmp / "record";
  pid_t app = ::fork();
  if (app == 0) {
    LaunchHooks hooks;
    hooks.exit = [](int) {};
    bool ok = updater::launch_installer_in(dir, installer.string(), LaunchMode::Silent, hooks).ok();
    // The child is still alive here, so the waiter cannot have started anything yet and the swap
    // comes before the start.
    plant_other_installer(installer, record);
    ::_exit(ok ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(app, &status, 0), app);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(wait_for_file(record));
  std::string line = testing::read_file(record);
  EXPECT_EQ(line.find("ran /S /UPDATE /R pid="), 0u) << line;
}

// A script installer finds itself: `$0` is a real file holding the checked bytes, in a folder
// of its own that only this user can write, whether started at once or after the exit.
std::string self_finding_installer(const fs::path& record) {
  // The script writes to a .part file and renames it when finished, so wait_for_file cannot see
  // half a listing. Its first line is $0, and the names found beside it follow, one to a line.
  return "#!/bin/sh\nhere=$(dirname \"$0\")\n{ echo \"$0\"; ls -A \"$here\"; } > '" + record.string() +
         ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n";
}

class LaunchedScript : public Launch, public ::testing::WithParamInterface<LaunchMode> {};

TEST_P(LaunchedScript, KnowsItsOwnPathAndTheFilesBesideIt) {
  fs::path record = tmp / "record";
  std::string script = self_finding_installer(record);
  testing::write_file(installer, script);
  // The fixture's digest belonged to the earlier script, so it has to be written again for the new
  // content.
  testing::write_file(dir / "VELK-3.3.0.run.expected_sha256", updater::sha256_file_hex(installer).value());
  if (GetParam() == LaunchMode::Interactive) {
    auto hooks = recorder.hooks();
    hooks.launch = nullptr;
    hooks.interactive_delay = 0ms;
    ASSERT_TRUE(updater::launch_installer_in(dir, installer.string(), LaunchMode::Interactive, hooks).ok());
  } else {
    // The waiter waits for the process that asked. Asking from the test process itself would hold
    // the installer back until the whole test run had ended.
    pid_t app = ::fork();
    if (app == 0) {
      LaunchHooks hooks;
      hooks.exit = [](int) {};
      ::_exit(updater::launch_installer_in(dir, installer.string(), LaunchMode::Silent, hooks).ok() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(wait_for_file(record));
  std::istringstream lines(testing::read_file(record));
  std::string self, beside, more;
  std::getline(lines, self);
  std::getline(lines, beside);
  // A third line would be a second file in the folder.
  EXPECT_FALSE(std::getline(lines, more)) << "only the installer lies beside itself, not " << more;

  fs::path started(self);
  ASSERT_TRUE(started.is_absolute()) << self;
  // A script started through an open descriptor would see a path under /proc here, and the folder
  // of that path would not be its own.
  EXPECT_FALSE(self.starts_with("/proc/")) << self;
  // symlink_status looks at the entry itself, so a link to a regular file does not pass.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(started))) << self;
  EXPECT_EQ(testing::read_file(started), script);
  EXPECT_EQ(beside, "VELK-3.3.0.run");
  fs::path own = started.parent_path();
  EXPECT_NE(fs::canonical(own), fs::canonical(dir));
  struct stat st {};
  // lstat for the same reason: the folder must be a real one and not a link to one.
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(Modes, LaunchedScript, ::testing::Values(LaunchMode::Interactive, LaunchMode::Silent),
                         [](const auto& info) {
                           return std::string(info.param == LaunchMode::Silent ? "Silent" : "Interactive");
                         });

// Each launch leaves its own copy behind, which its installer holds while it runs (it may still be
// reading it); the next start clears the copies whose installers have ended, and nothing else.
TEST_F(Launch, TheNextStartClearsTheCopiesOfEndedInstallers) {
  const fs::path pid_file = tmp / "installer.pid", hold = tmp / "hold";
  // Opening a FIFO for reading waits for a writer, so the script stays alive at its read line for
  // as long as the test wants.
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  // Runs until the test writes a line to `hold`.
  testing::write_file(installer, "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\nread _ < '" + hold.string() + "'\n");
  testing::write_file(dir / "VELK-3.3.0.run.expected_sha256", updater::sha256_file_hex(installer).value());
  auto copy_folders = [&] {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.is_directory() && !e.is_symlink()) out.push_back(e.path());
    return out;
  };
  auto hooks = recorder.hooks();
  hooks.launch = nullptr;  // the real start
  hooks.interactive_delay = 0ms;
  ASSERT_TRUE(updater::launch_installer_in(dir, installer.string(), LaunchMode::Interactive, hooks).ok());
  auto copies = copy_folders();
  ASSERT_EQ(copies.size(), 1u);
  // The script writes its id before it blocks, so once the file has content the installer is known
  // to be running.
  ASSERT_TRUE(wait_for_file(pid_file));
  const pid_t pid = std::stoi(testing::read_file(pid_file));

  fs::path outside = tmp / "outside";
  fs::create_directories(outside);
  testing::write_file(outside / "keep", "x");
  // Named after a real copy but leading out of the updates folder, so a clean-up that went by the
  // name and followed links would delete the file in outside.
  fs::create_directory_symlink(outside, dir / (copies[0].filename().string() + "-link"));

  // Takes the folder above updates, unlike launch_installer_in, which takes the updates folder
  // itself.
  updater::clear_ended_launches(tmp.path);
  EXPECT_TRUE(fs::exists(copies[0])) << "its installer still runs";

  {
    // Opening for writing waits until the script has the other end open. The inner block closes
    // the stream, which delivers the line and lets the script end.
    std::ofstream(hold) << "go\n";
  }
  // Ended: a zombie of this process, or gone; either way it holds nothing open any more.
  auto ended = [&] {
    auto st = proc_stat("/proc/" + std::to_string(pid));
    return !st || st->state == 'Z';
  };
  for (auto end = std::chrono::steady_clock::now() + 10s; !ended() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(5ms);
  // Without this check a script that had not ended would make the next clean-up look as if it had
  // failed.
  ASSERT_TRUE(ended());
  ::waitpid(pid, nullptr, WNOHANG);

  updater::clear_ended_launches(tmp.path);
  EXPECT_FALSE(fs::exists(copies[0]));
  EXPECT_TRUE(fs::exists(outside / "keep")) << "a link is never followed";
  // The downloaded installer and its digest are not copies and have to survive the clean-up, so
  // the same file can be launched again.
  EXPECT_TRUE(fs::exists(installer));
  EXPECT_TRUE(fs::exists(dir / "VELK-3.3.0.run.expected_sha256"));
}

}  // namespace
}  // namespace velk
