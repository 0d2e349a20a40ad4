// The window "main": its web view with our scheme, the bridge, navigation limits, file drops
// and automation.
#include <filesystem>
#include <string>

#include "framework/bridge.hpp"
#include "framework/gtk/bridge_script.hpp"
#include "framework/gtk/gtk_platform.hpp"
#include "framework/store.hpp"

namespace velk::fw::gtk {
namespace {

// Returns a reference the caller must release, or null when the store has no icon or its bytes
// cannot be read or decoded; the window then simply gets no icon.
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
    // The loader owns the pixbuf it returns, so it needs a reference of its own before the loader
    // is released.
    if (pix) g_object_ref(pix);
  }
  g_object_unref(loader);
  return pix;
}

// Turns GTK's drag signals into events for the page. Moving in gives drag-enter and then drag-over
// for each motion; after that comes either drag-leave or, for a drop with local files, drag-drop.
// The handlers share the drag fields of GtkPlatform: drag_inside spans one visit, leave_pending
// marks a leave not yet confirmed, and dropping is set between the drop and the arrival of its
// data.
void connect_drag_and_drop(GtkPlatform* rt, GtkWidget* w) {
  g_signal_connect(w, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     // A motion shows the pointer is back, so a leave still waiting for its idle
                     // step is cancelled.
                     rt->leave_pending = false;
                     if (!rt->drag_inside) {
                       rt->drag_inside = true;
                       // The paths are empty here because the dragged data is requested at the
                       // drop, not earlier.
                       rt->emit("velk://drag-enter",
                                Json{{"paths", Json::array()}, {"position", rt->position(x, y)}});
                     }
                     rt->emit("velk://drag-over", Json{{"position", rt->position(x, y)}});
                     // FALSE lets the view's own motion handling run as well.
                     return FALSE;
                   }),
                   rt);
  // GTK sends a leave just before every drop: a leave counts only when no drop follows it.
  g_signal_connect(w, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer p) {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     if (!rt->drag_inside || rt->dropping) return;
                     rt->leave_pending = true;
                     // Waiting for an idle step gives a following drop the time to clear
                     // leave_pending. If two leaves queue two steps, the first clears the flag and
                     // the second does nothing.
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
                     // Must be set before the data is requested, since drag-data-received ignores
                     // data that arrives while it is false.
                     rt->dropping = true;
                     rt->leave_pending = false;
                     // Kept for the drag-drop event, because the data handler does not use the
                     // coordinates it is given.
                     rt->drop_x = x;
                     rt->drop_y = y;
                     gtk_drag_get_data(widget, dc, gdk_atom_intern_static_string("text/uri-list"), time);
                     // Stops the view's class handler, which would otherwise act on the drop too;
                     // TRUE tells GTK that the drop was accepted.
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
                     // Reports success when at least one path was found; the FALSE asks the source
                     // not to delete its data.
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

// Builds the context the view is created with: storage under a folder named by the application's
// identifier, our scheme, and automation when asked for. The identity, plugins and automation flag
// are read here, so rt and its core must be set up before create_window.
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
  // Lets pages under our scheme count as a secure context, which some web features demand, and the
  // next call lets cross-origin requests to it follow CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(sec, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      wc, scheme.c_str(),
      [](WebKitURISchemeRequest* req, gpointer p) { static_cast<GtkPlatform*>(p)->serve(req); }, rt, nullptr);

  // Follows the same plugin switch as the permission-request handler in create_window, so the two
  // agree on whether our origin may notify.
  if (rt->core->plugins().notifications) {
    std::string origin_uri(kOrigin);
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri.c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(wc, allowed, nullptr);
    // Frees the list cells alone; the origin in it is released separately on the next line.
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
                       // A session drives the existing view instead of getting a new one. The view
                       // is looked up when the signal fires, because it does not exist yet when
                       // this context is made.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                                          return static_cast<GtkPlatform*>(p)->view;
                                        }),
                                        p);
                       g_signal_connect(session, "will-close", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) {
                                          // The end of the automation session also ends the
                                          // application.
                                          static_cast<GtkPlatform*>(p)->core->exit(0);
                                        }),
                                        p);
                     }),
                     rt);
  }
  return wc;
}

}  // namespace

// Order matters here: the context, bridge script, message handler and settings come first because
// the view is constructed with them, the signals need the view, and the window takes the view in
// last. Loading is left to Builder::run, so the bridge and handlers are in place before the first
// page starts.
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
                     // TRUE tells WebKit that the message is handled and its reply may come later,
                     // which is why on_message takes a reference to it.
                     return TRUE;
                   }),
                   rt);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // An override from the environment is applied to these settings at once and leaves the flag
  // false, so settle_raster does nothing; otherwise the flag stays true until GL has been asked.
  rt->ask_renderer = !raster_forced(settings);

  // The context, content manager and automation flag can be set only at construction, hence
  // g_object_new with all properties in one call.
  rt->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", rt->web_context,
                                          "user-content-manager", ucm, "settings", settings,
                                          "is-controlled-by-automation", rt->automation ? TRUE : FALSE, nullptr));
  // Needs rt->view for its signals, so it cannot move above the construction; it takes its own
  // reference to the content manager, which is released next.
  keep_input_order(rt, ucm);
  g_object_unref(ucm);
  g_object_unref(settings);

  g_signal_connect(rt->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                  gpointer p) -> gboolean { return static_cast<GtkPlatform*>(p)->decide_policy(d, t); }),
                   rt);
  g_signal_connect(rt->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(rt->view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer p) {
                     const char* uri = webkit_web_view_get_uri(v);
                     // Reported at commit, when the view's URI is that of the new document; a null
                     // URI is passed on as an empty string.
                     if (e == WEBKIT_LOAD_COMMITTED) static_cast<GtkPlatform*>(p)->core->document_committed(uri ? uri : "");
                   }),
                   rt);
  g_signal_connect(rt->view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitPermissionRequest* req, gpointer p) -> gboolean {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     const char* uri = webkit_web_view_get_uri(v);
                     // Four conditions must hold: a notification request, the plugin enabled, a
                     // known URI and our own origin. Everything else, such as camera or location,
                     // is denied without a prompt.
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
  // Without file_drop none of these handlers exist, and drops are left to the view's own handling.
  if (wcfg.file_drop) connect_drag_and_drop(rt, GTK_WIDGET(rt->view));

  rt->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(rt->window), wcfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(rt->window), wcfg.width, wcfg.height);
  gtk_window_set_resizable(GTK_WINDOW(rt->window), wcfg.resizable);
  gtk_window_set_decorated(GTK_WINDOW(rt->window), wcfg.decorated);
  gtk_window_set_role(GTK_WINDOW(rt->window), wcfg.label.c_str());
  if (GdkPixbuf* icon = load_icon(*rt->core->context().store)) {
    // The window and the default icon each keep a reference, so ours is released afterwards.
    gtk_window_set_icon(GTK_WINDOW(rt->window), icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  if (wcfg.maximized) gtk_window_maximize(GTK_WINDOW(rt->window));
  // The new view's reference is floating and the window takes it over here, so destroying the
  // window also lets go of the view.
  gtk_container_add(GTK_CONTAINER(rt->window), GTK_WIDGET(rt->view));
  g_signal_connect(rt->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                     auto* rt = static_cast<GtkPlatform*>(p);
                     // Both pointers are cleared before the loop ends, because dispatch_to_page,
                     // focus_window and settle_raster test them and turn into no-ops. Closing the
                     // window leaves exit_code as it was, 0 unless quit had set it.
                     rt->view = nullptr;
                     rt->window = nullptr;
                     gtk_main_quit();
                   }),
                   rt);
  // With visible off the window stays unshown, yet the first page is still loaded by Builder::run.
  if (wcfg.visible) gtk_widget_show_all(rt->window);
}

}  // namespace velk::fw::gtk
