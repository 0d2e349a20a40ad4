// GTK 3 + WebKitGTK 4.1 back end of the framework layer.
#include <gtk/gtk.h>
#include <spawn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include <fmt/format.h>

#include "framework/app.hpp"
#include "framework/bridge.hpp"
#include "framework/gtk/bridge_script.hpp"
#include "framework/gtk/gtk_extras.hpp"
#include "framework/runtime.hpp"
#include "framework/store.hpp"

extern char** environ;

namespace velk::fw {
namespace {

constexpr std::string_view kBytesPrefix = "/__bytes/";

void on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string random_token() {
  static std::random_device rd;
  std::array<unsigned, 4> words{rd(), rd(), rd(), rd()};
  return fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
}

class GtkRuntime final : public Runtime {
 public:
  AppContext ctx;
  Plugins plugins;
  CommandHandler handler;
  SetupStep setup;
  std::vector<std::string> argv;
  bool automation = false;

  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::shared_ptr<GtkRuntime> self_keep;  // the handle's runtime, for callbacks
  int exit_code = 0;

  static constexpr std::int64_t kCoalesceUs = 4000;
  std::atomic<std::int64_t> last_flush_us{0};
  std::mutex events_mutex;
  std::vector<std::pair<std::string, std::string>> pending_events;  // name, payload JSON

  // Main thread only.
  std::map<std::string, int, std::less<>> listened;
  std::map<std::string, Bytes, std::less<>> byte_answers;
  bool dropping = false;
  double drop_x = 0, drop_y = 0;
  bool drag_inside = false;
  bool leave_pending = false;

  ApplicationHandle handle() { return ApplicationHandle(self_keep); }

  Result<void> emit_event(std::string_view name, const Json& payload) override {
    if (!valid_event_name(name)) return fail(fmt::format("invalid event name: {}", name));
    std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    bool schedule;
    {
      std::lock_guard lock(events_mutex);
      schedule = pending_events.empty();
      pending_events.emplace_back(std::string(name), std::move(text));
    }
    // Bursts travel to the page together: a lone event goes at once, while events that follow a
    // recent delivery wait a moment and share one script call.
    if (schedule) {
      auto since = now_us() - last_flush_us.load(std::memory_order_relaxed);
      if (since >= kCoalesceUs) {
        on_main([this] { flush_events(); });
      } else {
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, kCoalesceUs / 1000,
            [](gpointer p) -> gboolean {
              static_cast<GtkRuntime*>(p)->flush_events();
              return G_SOURCE_REMOVE;
            },
            this, nullptr);
      }
    }
    return {};
  }

  static std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void flush_events() {
    last_flush_us.store(now_us(), std::memory_order_relaxed);
    std::vector<std::pair<std::string, std::string>> batch;
    {
      std::lock_guard lock(events_mutex);
      batch.swap(pending_events);
    }
    if (!view) return;
    std::string text = "[";
    for (auto& [name, payload] : batch) {
      auto it = listened.find(name);
      if (it == listened.end() || it->second <= 0) continue;
      if (text.size() > 1) text += ',';
      // Names hold only safe characters; payloads are JSON text already.
      text += "[\"" + name + "\"," + payload + "]";
    }
    text += "]";
    if (text == "[]") return;
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "batch", g_variant_new_string(text.c_str()));
    // The batch travels as an argument, never as script text.
    webkit_web_view_call_async_javascript_function(
        view, "return window.__VELK__ ? window.__VELK__.dispatchBatch(batch) : false;", -1,
        g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void focus_window(std::string_view label) override {
    if (label != ctx.window.label) return;
    on_main([this] {
      if (window) gtk_window_present(GTK_WINDOW(window));
    });
  }

  [[noreturn]] void restart() override {
    run_before_exit();
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args.data(), environ) != 0)
      std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
    std::_Exit(0);
  }

  void exit(int code) override {
    on_main([this, code] {
      exit_code = code;
      gtk_main_quit();
    });
  }

  // --- bridge ---------------------------------------------------------------------------

  void answer_page(WebKitScriptMessageReply* reply, JSCContext* jsc, const Answer& a) {
    std::string url;
    if (a.kind == Answer::Kind::Bytes) {
      std::string token = random_token();
      url = fmt::format("{}{}{}", kOrigin, kBytesPrefix, token);
      byte_answers.emplace(token, a.bytes);
      // A byte answer nobody fetches is dropped after a minute.
      auto* t = new std::pair<GtkRuntime*, std::string>(this, token);
      g_timeout_add_seconds_full(
          G_PRIORITY_DEFAULT, 60,
          [](gpointer p) -> gboolean {
            auto* pr = static_cast<std::pair<GtkRuntime*, std::string>*>(p);
            pr->first->byte_answers.erase(pr->second);
            return G_SOURCE_REMOVE;
          },
          t, [](gpointer p) { delete static_cast<std::pair<GtkRuntime*, std::string>*>(p); });
    }
    std::string text = encode_answer(a, url);
    JSCValue* v = jsc_value_new_string(jsc, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }

  Responder make_responder(WebKitScriptMessageReply* reply, JSCContext* jsc) {
    webkit_script_message_reply_ref(reply);
    g_object_ref(jsc);
    auto rt = self_keep;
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
    return Responder([rt, hold](Answer a) {
      on_main([rt, hold, a = std::move(a)] { rt->answer_page(hold->reply, hold->jsc, a); });
    });
  }

  void on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    JSCContext* jsc = jsc_value_get_context(value);
    auto respond_now = [&](const Answer& a) { answer_page(reply, jsc, a); };
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!uri || !is_own_origin(uri)) return respond_now(Answer::fail("bridge calls are only answered for this application's pages"));
    if (!jsc_value_is_string(value)) return respond_now(Answer::fail("malformed bridge message"));
    char* raw = jsc_value_to_string(value);
    auto call = parse_bridge_message(raw ? raw : "");
    g_free(raw);
    if (!call) return respond_now(Answer::fail(call.error()));

    if (call->cmd.find('|') != std::string::npos) {
      if (!ctx.capabilities.allows(call->cmd))
        return respond_now(Answer::fail(fmt::format("Command {} not allowed by ACL", call->cmd)));
      return framework_command(call->cmd, call->args, make_responder(reply, jsc));
    }
    Responder r = make_responder(reply, jsc);
    bool known = false;
    try {
      known = handler && handler(handle(), call->cmd, call->args, r);
    } catch (const std::exception& e) {
      r.reject(e.what());
      return;
    }
    if (!known) r.reject(fmt::format("Command {} not found", call->cmd));
  }

  void framework_command(const std::string& cmd, const Json& args, Responder r) {
    auto text_arg = [&](const char* key) -> std::string {
      auto it = args.is_object() ? args.find(key) : args.end();
      return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (cmd == "event|listen" || cmd == "event|unlisten") {
      std::string event = text_arg("event");
      if (!valid_event_name(event)) return r.reject(fmt::format("invalid event name: {}", event));
      int& n = listened[event];
      n = cmd == "event|listen" ? n + 1 : std::max(0, n - 1);
      return r.resolve(nullptr);
    }
    if (cmd == "event|emit" || cmd == "event|emit_to") {
      auto it = args.is_object() ? args.find("payload") : args.end();
      auto res = emit_event(text_arg("event"), it == args.end() ? Json() : *it);
      return res ? r.resolve(nullptr) : r.reject(res.error());
    }
    if (cmd == "app|version") return r.resolve(identity.version);
    if (cmd == "app|name") return r.resolve(identity.product_name);
    if (cmd == "app|identifier") return r.resolve(identity.identifier);
    if (cmd == "app|framework_version")
      return r.resolve(fmt::format("webkitgtk {}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                                   webkit_get_micro_version()));
    if (cmd == "notification|is_permission_granted") return r.resolve(plugins.notifications);
    if (cmd == "notification|request_permission" || cmd == "notification|permission_state" ||
        cmd == "notification|check_permissions")
      return r.resolve(plugins.notifications ? "granted" : "denied");
    if ((cmd == "notification|notify" || cmd == "notification|show") && plugins.notifications) {
      gtk_extras::send_notification(identity.product_name, text_arg("title"), text_arg("body"));
      return r.resolve(nullptr);
    }
    if (cmd == "shell|open" && plugins.shell_open) {
      auto res = gtk_extras::shell_open(text_arg("path"));
      return res ? r.resolve(nullptr) : r.reject(res.error());
    }
    if (cmd.rfind("dialog|", 0) == 0 && plugins.dialogs)
      return r.answer(gtk_extras::run_dialog(GTK_WINDOW(window), cmd.substr(7), args));
    r.reject(fmt::format("{} is not available on this platform", cmd));
  }

  // --- serving the store ------------------------------------------------------------------

  void serve(WebKitURISchemeRequest* request) {
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    GError* err = nullptr;
    if (!is_own_origin(uri)) {
      err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    Bytes bytes;
    std::string type;
    if (path.rfind(kBytesPrefix, 0) == 0) {
      auto it = byte_answers.find(path.substr(kBytesPrefix.size()));
      if (it == byte_answers.end()) {
        err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "byte answer already taken");
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
      }
      bytes = std::move(it->second);
      byte_answers.erase(it);
      type = "application/octet-stream";
    } else {
      auto file = ctx.store->resolve(path);
      if (!file) {
        err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", file.error().c_str());
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
      }
      bytes = std::move(file->bytes);
      type = std::move(file->content_type);
    }
    gsize size = bytes.size();
    auto* owned = new Bytes(std::move(bytes));
    GBytes* gb = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(resp, type.c_str());
    // The type must also be a header: scripts read it from the response's headers, and the page
    // router treats a route payload without it as a foreign page and reloads the whole document.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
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
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    std::string uri = webkit_uri_request_get_uri(req);
    bool own = is_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // Everything else stays out of the view; web links a user follows go to the system browser.
    if (uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0) {
      if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
          webkit_navigation_action_is_user_gesture(action))
        (void)gtk_extras::shell_open(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // --- drag and drop ----------------------------------------------------------------------

  Json position(double x, double y) { return Json{{"x", x}, {"y", y}}; }
};

GtkRuntime* g_rt = nullptr;  // the one application of the process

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

void connect_drag_and_drop(GtkRuntime* rt, GtkWidget* w) {
  g_signal_connect(w, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkRuntime*>(p);
                     rt->leave_pending = false;
                     if (!rt->drag_inside) {
                       rt->drag_inside = true;
                       (void)rt->emit_event("velk://drag-enter",
                                            Json{{"paths", Json::array()}, {"position", rt->position(x, y)}});
                     }
                     (void)rt->emit_event("velk://drag-over", Json{{"position", rt->position(x, y)}});
                     return FALSE;
                   }),
                   rt);
  // GTK sends a leave just before every drop: a leave counts only when no drop follows it.
  g_signal_connect(w, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer p) {
                     auto* rt = static_cast<GtkRuntime*>(p);
                     if (!rt->drag_inside || rt->dropping) return;
                     rt->leave_pending = true;
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           auto* rt = static_cast<GtkRuntime*>(p);
                           if (rt->leave_pending && !rt->dropping) {
                             rt->leave_pending = false;
                             rt->drag_inside = false;
                             (void)rt->emit_event("velk://drag-leave", Json::object());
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
                     auto* rt = static_cast<GtkRuntime*>(p);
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
                     auto* rt = static_cast<GtkRuntime*>(p);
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
                       (void)rt->emit_event("velk://drag-drop",
                                            Json{{"paths", paths}, {"position", rt->position(rt->drop_x, rt->drop_y)}});
                     else
                       (void)rt->emit_event("velk://drag-leave", Json::object());
                   }),
                   rt);
}

WebKitWebContext* make_web_context(GtkRuntime* rt) {
  std::filesystem::path data = local_base_folder() / rt->ctx.identity.identifier / "webview";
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
      [](WebKitURISchemeRequest* req, gpointer p) { static_cast<GtkRuntime*>(p)->serve(req); }, rt, nullptr);

  if (rt->plugins.notifications) {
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
                                          return static_cast<GtkRuntime*>(p)->view;
                                        }),
                                        p);
                       g_signal_connect(session, "will-close", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) {
                                          static_cast<GtkRuntime*>(p)->exit(0);
                                        }),
                                        p);
                     }),
                     rt);
  }
  return wc;
}

void create_window(GtkRuntime* rt) {
  const WindowConfig& wcfg = rt->ctx.window;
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
                     static_cast<GtkRuntime*>(p)->on_message(v, reply);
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
                                  gpointer p) -> gboolean { return static_cast<GtkRuntime*>(p)->decide_policy(d, t); }),
                   rt);
  g_signal_connect(rt->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(rt->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     // A new document starts with no listeners.
                     if (e == WEBKIT_LOAD_COMMITTED) static_cast<GtkRuntime*>(p)->listened.clear();
                   }),
                   rt);
  g_signal_connect(rt->view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitPermissionRequest* req, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkRuntime*>(p);
                     const char* uri = webkit_web_view_get_uri(v);
                     if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(req) && rt->plugins.notifications && uri &&
                         is_own_origin(uri))
                       webkit_permission_request_allow(req);
                     else
                       webkit_permission_request_deny(req);
                     return TRUE;
                   }),
                   rt);
  g_signal_connect(rt->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer p) {
                     static_cast<GtkRuntime*>(p)->exit(0);
                   }),
                   rt);
  if (wcfg.file_drop) connect_drag_and_drop(rt, GTK_WIDGET(rt->view));

  rt->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(rt->window), wcfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(rt->window), wcfg.width, wcfg.height);
  gtk_window_set_resizable(GTK_WINDOW(rt->window), wcfg.resizable);
  gtk_window_set_decorated(GTK_WINDOW(rt->window), wcfg.decorated);
  gtk_window_set_role(GTK_WINDOW(rt->window), wcfg.label.c_str());
  if (GdkPixbuf* icon = load_icon(*rt->ctx.store)) {
    gtk_window_set_icon(GTK_WINDOW(rt->window), icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  if (wcfg.maximized) gtk_window_maximize(GTK_WINDOW(rt->window));
  gtk_container_add(GTK_CONTAINER(rt->window), GTK_WIDGET(rt->view));
  g_signal_connect(rt->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                     auto* rt = static_cast<GtkRuntime*>(p);
                     rt->view = nullptr;
                     rt->window = nullptr;
                     gtk_main_quit();
                   }),
                   rt);
  if (wcfg.visible) gtk_widget_show_all(rt->window);
}

}  // namespace

Builder& Builder::plugins(Plugins p) {
  plugins_ = p;
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler h) {
  handler_ = std::move(h);
  return *this;
}
Builder& Builder::setup(SetupStep s) {
  setup_ = std::move(s);
  return *this;
}
Builder& Builder::library_log(LibraryLogSink sink) {
  library_log_ = std::move(sink);
  return *this;
}

namespace {
LibraryLogSink* g_library_log = nullptr;

GLogWriterOutput write_library_log(GLogLevelFlags flags, const GLogField* fields, gsize n, gpointer) {
  std::string_view domain = "glib", message;
  for (gsize i = 0; i < n; ++i) {
    std::string_view key = fields[i].key;
    if (fields[i].length >= 0 || !fields[i].value) continue;  // text fields only
    if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
    else if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
  }
  int level = (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ? 1
              : (flags & G_LOG_LEVEL_WARNING)                       ? 2
              : (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO))  ? 3
                                                                    : 4;
  (*g_library_log)(level, domain, message);
  return G_LOG_WRITER_HANDLED;
}
}  // namespace

Result<int> Builder::run(AppContext ctx, int argc, char** argv) {
  if (!ctx.store) return fail("no front-end store");
  auto rt = std::make_shared<GtkRuntime>();
  rt->identity = ctx.identity;
  rt->ctx = std::move(ctx);
  rt->plugins = plugins_;
  rt->handler = std::move(handler_);
  rt->setup = std::move(setup_);
  for (int i = 0; i < argc; ++i) {
    rt->argv.emplace_back(argv[i]);
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) rt->automation = true;
  }
  rt->self_keep = rt;
  if (library_log_ && !g_library_log) {
    g_library_log = new LibraryLogSink(std::move(library_log_));  // lives for the process
    g_log_set_writer_func(write_library_log, nullptr, nullptr);
  }
  g_set_prgname(rt->ctx.identity.product_name.c_str());
  g_set_application_name("VELK App");
  int gargc = 1;
  char* gargv0 = argv && argc > 0 ? argv[0] : nullptr;
  char** gargv = &gargv0;
  if (!gtk_init_check(&gargc, &gargv)) return fail("cannot open display: the window system could not start");
  g_rt = rt.get();

  // When the loop is ready: the window, then the set-up step, then the first page.
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* rt = static_cast<GtkRuntime*>(p);
        create_window(rt);
        if (rt->setup) rt->setup(rt->handle());
        std::string first = fmt::format("{}/{}", kOrigin, rt->ctx.window.page);
        webkit_web_view_load_uri(rt->view, first.c_str());
        return G_SOURCE_REMOVE;
      },
      rt.get());
  gtk_main();
  run_before_exit();
  return rt->exit_code;
}

}  // namespace velk::fw
