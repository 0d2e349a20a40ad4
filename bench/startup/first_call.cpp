// Wraps the command table so the first page call prints FIRST_CALL with the command's name, and
// marks the steps on the way there (MARK <step> <monotonic ns>) for the split of the start-up.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "app/command_table.hpp"
#include "marks.hpp"

// Two steps are needed because ## pastes its operands unexpanded: CAT expands DISPATCH_SYMBOL
// first, while CAT2 alone would produce the literal name __wrap_DISPATCH_SYMBOL.
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)

using velk::fw::ApplicationHandle;
using velk::fw::Json;
using velk::fw::Responder;

// A constructor function runs before main, which makes this the earliest mark.
__attribute__((constructor)) static void at_start() { bench_mark("start"); }

extern "C" gboolean __real_gtk_init_check(int* argc, char*** argv);
// With the linker's --wrap option, calls to gtk_init_check land here and the __real_ name reaches
// the library. The mark follows the real call, so the step includes the toolkit's initialisation.
extern "C" gboolean __wrap_gtk_init_check(int* argc, char*** argv) {
  gboolean ok = __real_gtk_init_check(argc, argv);
  bench_mark("toolkit");
  return ok;
}

extern "C" void __real_webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri);
extern "C" void __wrap_webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  // Marked before the load begins, so the time of the load falls into the next step.
  bench_mark("view");
  __real_webkit_web_view_load_uri(view, uri);
}

extern "C" const gchar* __real_webkit_uri_scheme_request_get_path(WebKitURISchemeRequest* request);
extern "C" const gchar* __wrap_webkit_uri_scheme_request_get_path(WebKitURISchemeRequest* request) {
  // Each resource of the page asks for its path; only the first request is a step of the start-up.
  static bool first = true;
  if (first) {
    first = false;
    bench_mark("request");
  }
  return __real_webkit_uri_scheme_request_get_path(request);
}

extern "C" bool CAT(__real_, DISPATCH_SYMBOL)(const ApplicationHandle&, const std::string&, const Json&, Responder);

// The parameters must match dispatch_command exactly: extern "C" names carry no types, so the
// linker would not notice a difference.
extern "C" bool CAT(__wrap_, DISPATCH_SYMBOL)(const ApplicationHandle& app, const std::string& name, const Json& args,
                                              Responder reply) {
  static bool first = true;
  if (first) {
    first = false;
    std::fprintf(stdout, "FIRST_CALL %s\n", name.c_str());
    std::fflush(stdout);
  }
  return CAT(__real_, DISPATCH_SYMBOL)(app, name, args, std::move(reply));
}
