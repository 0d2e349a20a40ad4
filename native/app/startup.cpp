// The start-up routine: everything that must exist before the window, in a fixed order.
#include "app/startup.hpp"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "framework/app.hpp"
#include "framework/store.hpp"
#include "app/command_table.hpp"
#include "lib/env.hpp"
#include "lib/log.hpp"
#include "app/setup.hpp"
#include "lib/startup_steps.hpp"

namespace velk {
namespace {

// 8 * 1024 * 1024 is 8,388,608 bytes, the 8MiB named in the error message in run; change both
// together.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Prints the reason and returns the exit status for a failed start. It does not end the process
// itself, so callers must return its value.
int stop(const std::string& message) {
  // Stop messages carry paths and system texts: one line each, whatever they hold.
  std::fprintf(stderr, "%s\n", log::escape_controls(message).c_str());
  std::fflush(stderr);
  return 101;
}

fw::AppContext build_context() {
  fw::AppContext ctx;
  ctx.identity = fw::Identity{};
  ctx.window = fw::WindowConfig{};
  ctx.store = &fw::FrontendStore::embedded();
  ctx.capabilities = fw::CapabilitySet::standard();
  return ctx;
}

// Carries the result between the two threads. It lives on the stack of run, which joins the thread
// before reading it, so no lock is needed.
struct ContextJob {
  std::optional<fw::AppContext> ctx;
  std::string error;
};

// Builds the context and turns any exception into text, since one that left a thread's function
// would end the process. The thread name has 15 characters, the longest Linux accepts.
void* context_thread(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  ::pthread_setname_np(::pthread_self(), "gen-app-context");
  try {
    job->ctx = build_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  // A closed pipe on standard output must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  // Loaded first, so the variables are in place for the steps that follow. If the working
  // directory cannot be determined, this step is skipped and the start goes on.
  if (!ec) env::load_dotenv(cwd);

  // The same copy is later moved into setup_app, so logging and set-up start from one reading of
  // the configuration.
  std::optional<AppConfig> early = read_config_for_logging();
  if (auto started = start_logging(early); !started) return stop(started.error());
  fw::set_before_exit([] { log::flush(); });

  fw::Builder builder;
  builder.plugins(fw::Plugins{})
      .library_log([](int level, std::string_view domain, std::string_view message) {
        // The toolkit's messages pass the same filter, under their domain as the target.
        auto l = static_cast<log::Level>(level);
        // Filtered before escaping, so a message that is not wanted costs no copy.
        if (log::enabled(l, domain)) log::write(l, domain, log::escape_controls(message));
      })
      .invoke_handler(dispatch_command)
      .setup([early = std::move(early)](const fw::ApplicationHandle& app) mutable {
        // Moves the early configuration out of the closure, hence mutable; the step is good for
        // one call.
        setup_app(app, std::move(early));
      });

  ContextJob job;
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = ::pthread_create(&thread, &attr, context_thread, &job);
  ::pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno, so rc goes to strerror. No
  // thread exists in this case, so there is nothing to join.
  if (rc != 0) return stop(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  ::pthread_join(thread, nullptr);
  // An empty ctx means that the build threw; job.error then holds the reason.
  if (!job.ctx) return stop(fmt::format("generated application context failed during its creation: {}", job.error));

  auto code = builder.run(std::move(*job.ctx), argc, argv);
  if (!code) return stop(fmt::format("error while running the application: {}", code.error()));
  // Pushes out the lines still queued before the exit code goes back to the caller.
  log::flush();
  return *code;
}

}  // namespace velk
