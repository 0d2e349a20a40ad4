// GTK 3 + WebKitGTK 4.1 back end of the framework layer: the platform services and the web
// view's requests, handed to the application core. Everything that needs no window lives there.
#include "framework/gtk/gtk_platform.hpp"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "framework/gtk/gtk_extras.hpp"

// Handed to posix_spawn in restart, so the new process inherits this one's environment.
extern char** environ;

namespace velk::fw::gtk {

void on_main(std::function<void()> fn, guint delay_ms) {
  // GLib carries a bare pointer, so the function is boxed on the heap; the free callback deletes
  // it once the source is done, not the run callback.
  auto* boxed = new std::function<void()>(std::move(fn));
  auto run = [](gpointer p) -> gboolean {
    (*static_cast<std::function<void()>*>(p))();
    return G_SOURCE_REMOVE;
  };
  auto free = [](gpointer p) { delete static_cast<std::function<void()>*>(p); };
  if (delay_ms == 0) g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run, boxed, free);
  else g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run, boxed, free);
}

void GtkPlatform::post(std::function<void()> fn) { on_main(std::move(fn)); }
void GtkPlatform::post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  // At least 1 ms, because on_main takes 0 as "run now", and a negative count would turn into a
  // huge unsigned delay: 0 and -5 both become 1.
  on_main(std::move(fn), static_cast<guint>(std::max<std::int64_t>(1, delay.count())));
}

void GtkPlatform::dispatch_to_page(const std::string& batch) {
  // The window's destroy handler clears the view, so batches that arrive after that are dropped.
  if (!view) return;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  // The batch travels as a named argument of the script rather than as part of its text, so quotes
  // and line breaks in it need no escaping.
  g_variant_builder_add(&b, "{sv}", "batch", g_variant_new_string(batch.c_str()));
  // The call does not take the floating reference: the arguments are ours to free, else every
  // batch sent stays in memory.
  GVariant* args = g_variant_ref_sink(g_variant_builder_end(&b));
  webkit_web_view_call_async_javascript_function(
      view, "return window.__VELK__ ? window.__VELK__.dispatchBatch(batch) : false;", -1, args, nullptr, nullptr,
      nullptr, nullptr, nullptr);
  g_variant_unref(args);
}

std::string GtkPlatform::framework_version() const {
  return fmt::format("webkitgtk {}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                     webkit_get_micro_version());
}
void GtkPlatform::show_notification(const std::string& app_name, const std::string& title, const std::string& body) {
  gtk_extras::send_notification(app_name, title, body);
}
Result<void> GtkPlatform::shell_open(std::string_view uri) { return gtk_extras::shell_open(uri); }
Answer GtkPlatform::run_dialog(std::string_view kind, const Json& args) {
  return gtk_extras::run_dialog(window ? GTK_WINDOW(window) : nullptr, kind, args);
}

void GtkPlatform::focus_window() {
  if (window) gtk_window_present(GTK_WINDOW(window));
}
void GtkPlatform::quit(int code) {
  // Set before the loop is told to stop, since Builder::run returns this value once gtk_main comes
  // back.
  exit_code = code;
  gtk_main_quit();
}
void GtkPlatform::restart(const std::vector<std::string>& argv) {
  // posix_spawn wants mutable char pointers, so they point into this copy, which must stay
  // unchanged until the spawn; the null entry ends the list.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  // The link names the running binary itself, whatever argv[0] or the working directory say.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args.data(), environ) != 0)
    std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
  // Ends the process at once, without static destructors or atexit handlers.
  std::_Exit(0);
}

// --- bridge ---------------------------------------------------------------------------

void GtkPlatform::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The answer may come after this handler has returned, so the reply and its script context are
  // both referenced here; the deleter of hold gives back exactly these two references.
  webkit_script_message_reply_ref(reply);
  JSCContext* jsc = jsc_value_get_context(value);
  g_object_ref(jsc);
  struct Hold {
    WebKitScriptMessageReply* reply;
    JSCContext* jsc;
  };
  // The callback below keeps a copy of this pointer, so the references go when the last copy does,
  // whether or not an answer was sent. The raw pointers are captured by value because the Hold is
  // deleted right away, while the release may still be queued.
  auto hold = std::shared_ptr<Hold>(new Hold{reply, jsc}, [](Hold* h) {
    // Released on the main thread, where WebKit objects live.
    on_main([reply = h->reply, jsc = h->jsc] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(jsc);
    });
    delete h;
  });
  // Stays empty when the page posted something other than a string, which lets the core tell that
  // from an empty string.
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw ? raw : "";
    g_free(raw);
  }
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  // Runs on whichever thread calls it; unlike the deleter, it does not move to the main thread
  // itself.
  core->page_call(uri, text, [hold](const std::string& encoded) {
    JSCValue* v = jsc_value_new_string(hold->jsc, encoded.c_str());
    webkit_script_message_reply_return_value(hold->reply, v);
    g_object_unref(v);
  });
}

void GtkPlatform::settle_raster() {
  if (!ask_renderer || !view) return;
  // Cleared before asking, so that of the two callers, the idle step in Builder::run and serve,
  // the first does the work and the other returns at once.
  ask_renderer = false;
  ask_renderer_of(view);
}

// --- serving our scheme -----------------------------------------------------------------

void GtkPlatform::serve(WebKitURISchemeRequest* request) {
  // No file before the raster choice: a page could make a canvas once it has its scripts.
  settle_raster();
  auto file = core->serve(webkit_uri_scheme_request_get_uri(request), webkit_uri_scheme_request_get_path(request));
  if (!file) {
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", file.error().c_str());
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // Read before the bytes are moved out below; the content type is not moved and stays usable.
  gsize size = file->bytes.size();
  auto* owned = new Bytes(std::move(file->bytes));
  // The GBytes wraps the vector's memory without copying it, and the vector is deleted when the
  // last reference to the GBytes goes, which may be after this function returns.
  GBytes* gb = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                          [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(resp, file->content_type.c_str());
  // The type must also be a header: scripts read it from the response's headers, and the page
  // router treats a route payload without it as a foreign page and reloads the whole document.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", file->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
  webkit_uri_scheme_response_set_status(resp, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, resp);
  // The request, response and stream keep what they still need, so these calls drop just the
  // references made here.
  g_object_unref(resp);
  g_object_unref(stream);
  g_bytes_unref(gb);
}

// --- navigation -------------------------------------------------------------------------

gboolean GtkPlatform::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // FALSE leaves responses to WebKit's default handling. The two remaining types both carry a
  // navigation decision, which the cast below relies on.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (navigation_verdict(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                             webkit_navigation_action_is_user_gesture(action))) {
    case NavigationVerdict::Allow: webkit_policy_decision_use(decision); return TRUE;
    // The address goes to the system's handler, then the break leads to the ignore below, so the
    // view itself stays on its page. A refused address is dropped silently.
    case NavigationVerdict::OpenInBrowser: (void)gtk_extras::shell_open(uri); break;
    case NavigationVerdict::Ignore: break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace velk::fw::gtk
