/* A stand-in for the desktop's notification service on the session bus: it owns
 * org.freedesktop.Notifications, answers as a server would, and prints each Notify call as one
 * JSON line, so end-to-end tests can see what the program showed. The first line is
 * "READY <bus address>" once the name is owned. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

/* GDBus checks incoming calls against these signatures before on_call runs, so on_call can unpack
   the arguments by position and type without checks of its own. */
static const char* XML =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "</interface></node>";

/* Starts at 1 because the notification protocol keeps 0 for "replaces nothing"; it goes up with
   each Notify answered. */
static guint next_id = 1;

static void print_json_text(const char* s) {
  putchar('"');
  for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
    if (*p == '"' || *p == '\\') printf("\\%c", *p);
    else if (*p < 0x20) printf("\\u%04x", *p);
    else putchar(*p);
  }
  putchar('"');
}

static void on_call(GDBusConnection* c, const gchar* sender, const gchar* path, const gchar* iface, const gchar* method,
                    GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    /* The & in the format borrows the string from params instead of copying it, so nothing is
       freed here and the text must be printed before the reply gives up the invocation. */
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 2, "&s", &icon);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    printf("{\"app\":");
    print_json_text(app);
    printf(",\"summary\":");
    print_json_text(summary);
    printf(",\"body\":");
    print_json_text(body);
    printf("}\n");
    /* Flushed before the reply is sent, so the line is already out when the caller gets its id,
       even if stdout is a pipe. */
    fflush(stdout);
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", next_id++));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"body", NULL};
    g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "velk-fake", "velk", "1.0", "1.2"));
  } else {
    /* CloseNotification, the one declared method left, has no results, so the reply is empty. */
    g_dbus_method_invocation_return_value(inv, NULL);
  }
}

static const GDBusInterfaceVTable VTABLE = {on_call, NULL, NULL, {0}};

/* Runs once the bus is connected but before the name is requested, so a client that sees the name
   also finds the object. */
static void on_bus(GDBusConnection* c, const gchar* name, gpointer data) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(XML, NULL);
  g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &VTABLE, NULL, NULL, NULL);
  /* The registration holds its own reference to the interface description, so this one can go. */
  g_dbus_node_info_unref(info);
}

static void on_name(GDBusConnection* c, const gchar* name, gpointer data) {
  const char* addr = getenv("DBUS_SESSION_BUS_ADDRESS");
  printf("READY %s\n", addr ? addr : "");
  fflush(stdout);
}

/* Called when the name is refused or later lost, and also when the bus cannot be reached; a
   non-zero exit then shows the failure at once. */
static void on_lost(GDBusConnection* c, const gchar* name, gpointer data) {
  fprintf(stderr, "could not own %s\n", name);
  exit(1);
}

int main(void) {
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, on_lost, NULL, NULL);
  /* Nothing here quits the loop, so the process runs until on_lost or a signal ends it. */
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
