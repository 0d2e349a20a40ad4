// GTK 3 + WebKitGTK 4.1 back end of the framework layer: the window, the web view, our scheme
// and the desktop services. Everything that needs no window lives in the application core.
#include <gtk/gtk.h>
#include <spawn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "framework/app.hpp"
#include "framework/app_core.hpp"
#include "framework/bridge.hpp"
#include "framework/framework_log.hpp"
#include "framework/gtk/bridge_script.hpp"
#include "framework/gtk/gtk_extras.hpp"
#include "framework/platform.hpp"
#include "framework/store.hpp"

extern char** environ;

namespace velk::fw {
namespace {

void on_main(std::function<void()> fn, guint delay_ms = 0) {
  auto* boxed = new std::function<void()>(std::move(fn));
  auto run = [](gpointer p) -> gboolean {
    (*static_cast<std::function<void()>*>(p))();
    return G_SOURCE_REMOVE;
  };
  auto free = [](gpointer p) { delete static_cast<std::function<void()>*>(p); };
  if (delay_ms == 0) g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run, boxed, free);
  else g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run, boxed, free);
}

class GtkPlatform final : public Platform {
 public:
  std::shared_ptr<AppCore> core;
  bool automation = false;
  int exit_code = 0;

  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;

  // Drag-and-drop state; main thread only.
  bool dropping = false;
  double drop_x = 0, drop_y = 0;
  bool drag_inside = false;
  bool leave_pending = false;

  void post(std::function<void()> fn) override { on_main(std::move(fn)); }
  void post_after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    on_main(std::move(fn), static_cast<guint>(std::max<std::int64_t>(1, delay.count())));
  }

  void dispatch_to_page(const std::string& batch) override {
    if (!view) return;
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "batch", g_variant_new_string(batch.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, "return window.__VELK__ ? window.__VELK__.dispatchBatch(batch) : false;", -1,
        g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  std::string framework_version() const override {
    return fmt::format("webkitgtk {}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                       webkit_get_micro_version());
  }
  void show_notification(const std::string& app_name, const std::string& title, const std::string& body) override {
    gtk_extras::send_notification(app_name, title, body);
  }
  Result<void> shell_open(std::string_view uri) override { return gtk_extras::shell_open(uri); }
  Answer run_dialog(std::string_view kind, const Json& args) override {
    return gtk_extras::run_dialog(window ? GTK_WINDOW(window) : nullptr, kind, args);
  }

  void focus_window() override {
    if (window) gtk_window_present(GTK_WINDOW(window));
  }
  void quit(int code) override {
    exit_code = code;
    gtk_main_quit();
  }
  [[noreturn]] void restart(const std::vector<std::string>& argv) override {
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args.data(), environ) != 0)
      std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
    std::_Exit(0);
  }

  // --- bridge ---------------------------------------------------------------------------

  void on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_ref(reply);
    JSCContext* jsc = jsc_value_get_context(value);
    g_object_ref(jsc);
    struct Hold {
      WebKitScriptMessageReply* reply;
      JSCContext* jsc;
    };
    auto hold = std::shared_ptr<Hold>(new Hold{reply, jsc}, [](Hold* h) {
      // Released on the main thread, where WebKit objects live.
      on_main([reply = h->reply, jsc = h->jsc] {
        webkit_script_message_reply_unref(reply);
        g_object_unref(jsc);
      });
      delete h;
    });
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
      char* raw = jsc_value_to_string(value);
      text = raw ? raw : "";
      g_free(raw);
    }
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    core->page_call(uri, text, [hold](const std::string& encoded) {
      JSCValue* v = jsc_value_new_string(hold->jsc, encoded.c_str());
      webkit_script_message_reply_return_value(hold->reply, v);
      g_object_unref(v);
    });
  }

  // --- serving our scheme -----------------------------------------------------------------

  void serve(WebKitURISchemeRequest* request) {
    auto file = core->serve(webkit_uri_scheme_request_get_uri(request), webkit_uri_scheme_request_get_path(request));
    if (!file) {
      GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", file.error().c_str());
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    gsize size = file->bytes.size();
    auto* owned = new Bytes(std::move(file->bytes));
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
    g_object_unref(resp);
    g_object_unref(stream);
    g_bytes_unref(gb);
  }

  // --- navigation -------------------------------------------------------------------------

  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (navigation_verdict(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                               webkit_navigation_action_is_user_gesture(action))) {
      case NavigationVerdict::Allow: webkit_policy_decision_use(decision); return TRUE;
      case NavigationVerdict::OpenInBrowser: (void)gtk_extras::shell_open(uri); break;
      case NavigationVerdict::Ignore: break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  Json position(double x, double y) { return Json{{"x", x}, {"y", y}}; }
  void emit(std::string_view name, const Json& payload) { (void)core->emit_event(name, payload); }
};

GdkPixbuf* load_icon(const FrontendStore& store) {
  const StoreEntry* e = store.find("/favicon.ico");
  if (!e) return nullptr;
  auto bytes = store.read(*e);
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pix = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pix = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pix) g_object_ref(pix);
  }
  g_object_unref(loader);
  return pix;
}

void connect_drag_and_drop(GtkPlatform* rt, GtkWidget* w) {
  g_signal_connect(w, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     rt->leave_pending = false;
                     if (!rt->drag_inside) {
                       rt->drag_inside = true;
                       rt->emit("velk://drag-enter",
                                            Json{{"paths", Json::array()}, {"position", rt->position(x, y)}});
                     }
                     rt->emit("velk://drag-over", Json{{"position", rt->position(x, y)}});
                     return FALSE;
                   }),
                   rt);
  // GTK sends a leave just before every drop: a leave counts only when no drop follows it.
  g_signal_connect(w, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer p) {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     if (!rt->drag_inside || rt->dropping) return;
                     rt->leave_pending = true;
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           auto* rt = static_cast<GtkPlatform*>(p);
                           if (rt->leave_pending && !rt->dropping) {
                             rt->leave_pending = false;
                             rt->drag_inside = false;
                             rt->emit("velk://drag-leave", Json::object());
                           }
                           return G_SOURCE_REMOVE;
                         },
                         rt);
                   }),
                   rt);
  // The drop is ours: the view never navigates to a dropped file.
  g_signal_connect(w, "drag-drop",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* dc, gint x, gint y, guint time,
                                  gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     rt->dropping = true;
                     rt->leave_pending = false;
                     rt->drop_x = x;
                     rt->drop_y = y;
                     gtk_drag_get_data(widget, dc, gdk_atom_intern_static_string("text/uri-list"), time);
                     g_signal_stop_emission_by_name(widget, "drag-drop");
                     return TRUE;
                   }),
                   rt);
  g_signal_connect(w, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* dc, gint, gint, GtkSelectionData* data,
                                  guint, guint time, gpointer p) {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     if (!rt->dropping) return;  // WebKit's own drag feedback
                     rt->dropping = false;
                     rt->drag_inside = false;
                     Json paths = Json::array();
                     if (gchar** uris = gtk_selection_data_get_uris(data)) {
                       for (gchar** u = uris; *u; ++u)
                         if (auto path = local_path_from_uri(*u); !path.empty()) paths.push_back(path);
                       g_strfreev(uris);
                     }
                     gtk_drag_finish(dc, !paths.empty(), FALSE, time);
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     if (!paths.empty())
                       rt->emit("velk://drag-drop",
                                            Json{{"paths", paths}, {"position", rt->position(rt->drop_x, rt->drop_y)}});
                     else
                       rt->emit("velk://drag-leave", Json::object());
                   }),
                   rt);
}

WebKitWebContext* make_web_context(GtkPlatform* rt) {
  std::filesystem::path data = local_base_folder() / rt->core->context().identity.identifier / "webview";
  std::filesystem::path cache = data / "cache";
  WebKitWebsiteDataManager* mgr = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* wc = webkit_web_context_new_with_website_data_manager(mgr);
  g_object_unref(mgr);
  webkit_web_context_set_cache_model(wc, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(wc);
  std::string scheme(kScheme);
  webkit_security_manager_register_uri_scheme_as_secure(sec, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      wc, scheme.c_str(),
      [](WebKitURISchemeRequest* req, gpointer p) { static_cast<GtkPlatform*>(p)->serve(req); }, rt, nullptr);

  if (rt->core->plugins().notifications) {
    std::string origin_uri(kOrigin);
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri.c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(wc, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
  }

  if (rt->automation) {
    webkit_web_context_set_automation_allowed(wc, TRUE);
    g_signal_connect(wc, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "velk");
                       webkit_application_info_set_version(info, VELK_VERSION_MAJOR, VELK_VERSION_MINOR, VELK_VERSION_PATCH);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                                          return static_cast<GtkPlatform*>(p)->view;
                                        }),
                                        p);
                       g_signal_connect(session, "will-close", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) {
                                          static_cast<GtkPlatform*>(p)->core->exit(0);
                                        }),
                                        p);
                     }),
                     rt);
  }
  return wc;
}

void create_window(GtkPlatform* rt) {
  const WindowConfig& wcfg = rt->core->context().window;
  rt->web_context = make_web_context(rt);

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(gtk::kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "velk", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::velk",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* reply,
                                  gpointer p) -> gboolean {
                     static_cast<GtkPlatform*>(p)->on_message(v, reply);
                     return TRUE;
                   }),
                   rt);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  rt->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", rt->web_context,
                                          "user-content-manager", ucm, "settings", settings,
                                          "is-controlled-by-automation", rt->automation ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);
  g_object_unref(settings);

  g_signal_connect(rt->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                  gpointer p) -> gboolean { return static_cast<GtkPlatform*>(p)->decide_policy(d, t); }),
                   rt);
  g_signal_connect(rt->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(rt->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     // A new document starts with no listeners.
                     if (e == WEBKIT_LOAD_COMMITTED) static_cast<GtkPlatform*>(p)->core->document_started();
                   }),
                   rt);
  g_signal_connect(rt->view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitPermissionRequest* req, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     const char* uri = webkit_web_view_get_uri(v);
                     if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(req) && rt->core->plugins().notifications && uri &&
                         is_own_origin(uri))
                       webkit_permission_request_allow(req);
                     else
                       webkit_permission_request_deny(req);
                     return TRUE;
                   }),
                   rt);
  g_signal_connect(rt->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer p) {
                     static_cast<GtkPlatform*>(p)->core->exit(0);
                   }),
                   rt);
  if (wcfg.file_drop) connect_drag_and_drop(rt, GTK_WIDGET(rt->view));

  rt->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(rt->window), wcfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(rt->window), wcfg.width, wcfg.height);
  gtk_window_set_resizable(GTK_WINDOW(rt->window), wcfg.resizable);
  gtk_window_set_decorated(GTK_WINDOW(rt->window), wcfg.decorated);
  gtk_window_set_role(GTK_WINDOW(rt->window), wcfg.label.c_str());
  if (GdkPixbuf* icon = load_icon(*rt->core->context().store)) {
    gtk_window_set_icon(GTK_WINDOW(rt->window), icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  if (wcfg.maximized) gtk_window_maximize(GTK_WINDOW(rt->window));
  gtk_container_add(GTK_CONTAINER(rt->window), GTK_WIDGET(rt->view));
  g_signal_connect(rt->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     rt->view = nullptr;
                     rt->window = nullptr;
                     gtk_main_quit();
                   }),
                   rt);
  if (wcfg.visible) gtk_widget_show_all(rt->window);
}

}  // namespace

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
  static GtkPlatform platform;  // the one application of the process
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i]);
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) platform.automation = true;
  }
  platform.core = std::make_shared<AppCore>(std::move(ctx), plugins_, std::move(handler_), std::move(args), platform);
  if (library_log_) {
    set_log_sink(std::move(library_log_));
    g_log_set_writer_func(write_library_log, nullptr, nullptr);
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
        create_window(&platform);
        if (setup) setup(platform.core->handle());
        std::string first = fmt::format("{}/{}", kOrigin, platform.core->context().window.page);
        webkit_web_view_load_uri(platform.view, first.c_str());
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  run_before_exit();
  return platform.exit_code;
}

}  // namespace velk::fw
