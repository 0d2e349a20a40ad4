// Minimal start-up until the full sequence lands.
#include "lib/startup.hpp"

#include <cstdio>

#include "framework/app.hpp"
#include "framework/store.hpp"
#include "lib/commands.hpp"

namespace velk {

// Fills a context with the embedded store and the standard capabilities, then hands it to the
// application builder, which runs it.
int run(int argc, char** argv) {
  fw::AppContext ctx;
  ctx.store = &fw::FrontendStore::embedded();
  ctx.capabilities = fw::CapabilitySet::standard();
  auto code = fw::Builder()
                  .invoke_handler(dispatch_command)
                  .setup([](const fw::ApplicationHandle& app) { app.focus_window("main"); })
                  .run(std::move(ctx), argc, argv);
  if (!code) {
    std::fprintf(stderr, "error while running the application: %s\n", code.error().c_str());
    // A run that gives an error ends with 101; otherwise the application's own code is returned.
    return 101;
  }
  return *code;
}

}  // namespace velk
