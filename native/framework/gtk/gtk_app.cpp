// The GTK back end's entry: builds the application core over the GTK platform and runs the
// event loop.
#include <gtk/gtk.h>

#include <cstring>

#include <fmt/format.h>

#include "framework/app.hpp"
#include "framework/app_core.hpp"
#include "framework/bridge.hpp"
#include "framework/framework_log.hpp"
#include "framework/gtk/gtk_platform.hpp"

namespace velk::fw {
namespace {
GLogWriterOutput write_library_log(GLogLevelFlags flags, const GLogField* fields, gsize n, gpointer) {
  std::string_view domain = "glib", message;
  for (gsize i = 0; i < n; ++i) {
    std::string_view key = fields[i].key;
    if (fields[i].length >= 0 || !fields[i].value) continue;  // text fields only
    if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
    else if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
  }
  LogLevel level = (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ? LogLevel::Error
                   : (flags & G_LOG_LEVEL_WARNING)                       ? LogLevel::Warn
                   : (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO))  ? LogLevel::Info
                                                                         : LogLevel::Debug;
  log(level, domain, message);
  return G_LOG_WRITER_HANDLED;
}
}  // namespace

Result<int> Builder::run(AppContext ctx, int argc, char** argv) {
  if (!ctx.store) return fail("no front-end store");
  // The one application of the process; never destroyed, so no state it manages is torn down
  // behind threads still using it at exit.
  static auto& platform = *new gtk::GtkPlatform;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i]);
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) platform.automation = true;
  }
  platform.core = std::make_shared<AppCore>(std::move(ctx), plugins_, std::move(handler_), std::move(args), platform);
  static bool writer_set = false;  // the writer may be set only once per process
  if (library_log_ && !writer_set) {
    set_log_sink(std::move(library_log_));
    g_log_set_writer_func(write_library_log, nullptr, nullptr);
    writer_set = true;
  }
  const AppContext& c = platform.core->context();
  g_set_prgname(c.identity.product_name.c_str());
  g_set_application_name("VELK App");
  int gargc = 1;
  char* gargv0 = argv && argc > 0 ? argv[0] : nullptr;
  char** gargv = &gargv0;
  if (!gtk_init_check(&gargc, &gargv)) return fail("cannot open display: the window system could not start");

  // When the loop is ready: the window, then the set-up step, then the first page.
  static SetupStep setup;
  setup = std::move(setup_);
  g_idle_add(
      [](gpointer) -> gboolean {
        gtk::create_window(&platform);
        if (setup) setup(platform.core->handle());
        std::string first = fmt::format("{}/{}", kOrigin, platform.core->context().window.page);
        webkit_web_view_load_uri(platform.view, first.c_str());
        // GL is asked while the web process starts rather than before it: once the toolkit has
        // sent what the launch needs (or at the page's first file, whichever comes first).
        if (platform.ask_renderer)
          g_idle_add_full(
              G_PRIORITY_LOW,
              [](gpointer) -> gboolean {
                platform.settle_raster();
                return G_SOURCE_REMOVE;
              },
              nullptr, nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  run_before_exit();
  return platform.exit_code;
}

}  // namespace velk::fw
