// The floor: a bare GTK/WebKitGTK window that serves the web export from memory and reports
// when the page makes its first bridge call (a stub bridge, injected before the page runs), with
// the same marks on the way as the program's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "marks.hpp"

namespace fs = std::filesystem;
// Maps a path with a leading slash to the file's bytes. It is filled before the main loop starts
// and must not change after that, because the response streams point straight into its strings.
static std::map<std::string, std::string> g_files;

// The sent flag lets only the first call through, whether invoke or listen. The promise it returns
// never settles, so the page gets no answer and goes no further on that call.
static const char* kStub = R"JS(window.__VELK__ = (function () {
  var sent = false;
  function first(name) {
    if (!sent) { sent = true; window.webkit.messageHandlers.bench.postMessage(String(name)); }
    return new Promise(function () {});
  }
  return { invoke: first, listen: function (e) { return first('event|listen'); } };
})();)JS";

__attribute__((constructor)) static void at_start() { bench_mark("start"); }

// Answers a request from g_files by trying the path itself, then the path with .html, then its
// index.html, and last the root page. A request for /login/ loses its slash and tries /login,
// /login.html, /login/index.html and /index.html in that order.
static void serve(WebKitURISchemeRequest* req, gpointer) {
  static bool first = true;
  if (first) {
    first = false;
    bench_mark("request");
  }
  std::string path = webkit_uri_scheme_request_get_path(req);
  if (!path.empty() && path.back() == '/') path.pop_back();
  for (const std::string& c : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    // The root path "/" has become empty by now, and the map has no empty key, so it is looked up
    // as the index page.
    auto it = g_files.find(c.empty() ? "/index.html" : c);
    if (it == g_files.end()) continue;
    // The type follows the name that matched, not the one requested, so a fallback to the root
    // page is sent as HTML.
    std::string type = c.ends_with(".js") ? "text/javascript" : c.ends_with(".css") ? "text/css" : "text/html";
    // The stream does not copy the bytes and, with a null destroy function, does not free them;
    // they stay owned by the map.
    GInputStream* s = g_memory_input_stream_new_from_data(it->second.data(), it->second.size(), nullptr);
    webkit_uri_scheme_request_finish(req, s, it->second.size(), type.c_str());
    g_object_unref(s);
    return;
  }
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (auto& e : fs::recursive_directory_iterator(argv[1]))
    if (e.is_regular_file()) {
      std::ifstream f(e.path(), std::ios::binary);
      // The key is the path below the given folder with forward slashes: for the folder out, the
      // file out/a/b.js becomes /a/b.js, the form in which requests arrive.
      g_files["/" + fs::relative(e.path(), argv[1]).generic_string()] =
          std::string(std::istreambuf_iterator<char>(f), {});
    }
  gtk_init(&argc, &argv);
  bench_mark("toolkit");
  WebKitWebContext* ctx = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(ctx, "velk", serve, nullptr, nullptr);
  // Marks the scheme as secure, so WebKit treats the page like one from https; a page from an
  // unknown scheme could be refused features kept for secure origins.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(ctx), "velk");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(
      ucm, webkit_user_script_new(kStub, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  // The name must agree in three places: here, in the detail of the signal below, and in
  // messageHandlers.bench inside kStub.
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  g_signal_connect(ucm, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
                     // The returned string belongs to the caller, hence the g_free after printing.
                     char* name = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                     std::printf("FIRST_CALL %s\n", name);
                     std::fflush(stdout);
                     g_free(name);
                   }),
                   nullptr);
  // Built with g_object_new because both properties can be set only at construction, and the view
  // needs both: the context holds the scheme, the content manager the stub.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 800, 600);
  gtk_window_maximize(GTK_WINDOW(win));
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(win);
  // Placed right before the load, the same point at which the wrapper in first_call.cpp marks it,
  // so the two runs can be compared step by step.
  bench_mark("view");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "velk://localhost/index.html");
  gtk_main();
}
