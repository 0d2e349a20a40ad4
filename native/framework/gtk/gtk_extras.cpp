/*
 * Reaches the session's notification service over D-Bus, the system's handler for addresses and
 * GTK's modal dialogs. The functions share no state: GtkPlatform calls them and supplies its own
 * window as the dialogs' parent. A notification is sent without waiting for the answer, so its
 * failures go to the log, while opening an address and running a dialog return their outcome to
 * the caller.
 */
#include "framework/gtk/gtk_extras.hpp"

#include <fmt/format.h>

#include "framework/framework_log.hpp"

namespace velk::fw::gtk_extras {

void send_notification(const std::string& app_name, const std::string& title, const std::string& body) {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    log(LogLevel::Warn, kNotificationTarget,
        fmt::format("notification not shown: {}", err ? err->message : "no session bus"));
    if (err) g_error_free(err);
    return;
  }
  // Both stay empty, but the Notify signature requires them; g_variant_new ends the two builders,
  // so neither needs clearing afterwards.
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer) {
        GError* e = nullptr;
        GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, &e);
        if (v) g_variant_unref(v);
        if (e) {
          log(LogLevel::Warn, kNotificationTarget, fmt::format("notification not shown: {}", e->message));
          g_error_free(e);
        }
      },
      nullptr);
  // The pending call holds its own reference to the connection, so ours can go before the answer
  // arrives.
  g_object_unref(bus);
}

Result<void> shell_open(std::string_view uri) {
  std::string u(uri);
  bool allowed = u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0 || u.rfind("mailto:", 0) == 0;
  if (!allowed) return fail("shell open refused: only web and mail addresses may be opened");
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(u.c_str(), nullptr, &err)) {
    std::string msg = err ? err->message : "cannot open address";
    if (err) g_error_free(err);
    return fail(msg);
  }
  return {};
}

namespace {
// Arguments that are no object, a missing key and a value of another type all give an empty
// string, so callers need no checks of their own.
std::string text(const Json& args, const char* key) {
  auto it = args.is_object() ? args.find(key) : args.end();
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}
bool flag(const Json& args, const char* key) {
  auto it = args.is_object() ? args.find(key) : args.end();
  return it != args.end() && it->is_boolean() && it->get<bool>();
}
}  // namespace

Answer run_dialog(GtkWindow* parent, std::string_view kind, const Json& args) {
  if (kind == "message") {
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK_CANCEL, "%s",
                                          text(args, "message").c_str());
    std::string title = text(args, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(d), title.c_str());
    // Runs a nested main loop until the user answers; Cancel and closing the dialog both come back
    // as false.
    int res = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return Answer::ok(res == GTK_RESPONSE_OK);
  }
  bool save = kind == "save";
  if (!save && kind != "open") return Answer::fail("unknown dialog");
  bool directory = flag(args, "directory"), multiple = flag(args, "multiple");
  // Saving wins over "directory", and further down over "multiple" too.
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text(args, "title");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, action, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple && !save);
  Json result = nullptr;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    Json list = Json::array();
    for (GSList* f = files; f; f = f->next) {
      list.push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // Cancelling leaves null. One chosen file gives "/a" without "multiple" and ["/a"] with it.
    if (!list.empty()) result = multiple && !save ? list : list[0];
  }
  g_object_unref(chooser);
  return Answer::ok(result);
}

}  // namespace velk::fw::gtk_extras
