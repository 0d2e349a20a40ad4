// The user's input reaches the web view in the order it was made (framework/input_order.hpp): the
// page tells, through the bridge's "velkInput" handler, each key and press it saw; an event that
// must wait is kept as a copy and handed to the view once it may go.
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "framework/gtk/gtk_platform.hpp"
#include "framework/input_order.hpp"

namespace velk::fw::gtk {
namespace {

using EventCopy = std::unique_ptr<GdkEvent, decltype(&gdk_event_free)>;
using Order = InputOrder<EventCopy>;

constexpr guint kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;

// What the page sees of it apart: a key press as a keydown; the first button down and the last up
// as a pointerdown and a pointerup (a chorded button makes neither). X gives the buttons held
// before the event.
InputKind kind_of(const GdkEvent* e) {
  switch (e->type) {
    case GDK_KEY_PRESS:
      return InputKind::key;
    case GDK_BUTTON_PRESS:
      return (e->button.state & kButtons) == 0 ? InputKind::pointer : InputKind::other;
    case GDK_BUTTON_RELEASE:
      return e->button.button >= 1 && e->button.button <= 5 &&
                     (e->button.state & kButtons) == (static_cast<guint>(GDK_BUTTON1_MASK) << (e->button.button - 1))
                 ? InputKind::pointer
                 : InputKind::other;
    default:
      return InputKind::other;
  }
}

// A key event by what X made of it: the view hands back one the page did not take, through GTK
// again, for the window's own shortcuts. That one has been ordered already, and must reach the
// view at once: it lets the next key event it gets through to GTK, whichever that is.
using KeySign = std::tuple<GdkEventType, guint32, guint, guint16, guint>;
std::optional<KeySign> key_sign(const GdkEvent* e) {
  if (e->type != GDK_KEY_PRESS && e->type != GDK_KEY_RELEASE) return std::nullopt;
  return KeySign{e->type, e->key.time, e->key.keyval, e->key.hardware_keycode, e->key.state};
}

struct InputState {
  GtkPlatform* rt = nullptr;
  Order order;
  bool handing = false;
  guint timer = 0;
  WebKitUserContentManager* ucm = nullptr;
  gulong seen_handler = 0;
  std::deque<KeySign> passed;  // the key events the view got lately, oldest first

  void pass(const GdkEvent* e) {
    auto sign = key_sign(e);
    if (!sign) return;
    passed.push_back(*sign);
    if (passed.size() > 64) passed.pop_front();
  }
  bool handed_back(const GdkEvent* e) {
    auto sign = key_sign(e);
    if (!sign) return false;
    auto it = std::find(passed.begin(), passed.end(), *sign);
    if (it == passed.end()) return false;
    passed.erase(it);
    return true;
  }
};

void schedule(InputState* s);

void hand(InputState* s, std::vector<EventCopy> events) {
  if (!s->rt->view) return;
  s->handing = true;
  for (auto& e : events) {
    s->pass(e.get());
    gtk_widget_event(GTK_WIDGET(s->rt->view), e.get());
  }
  s->handing = false;
  schedule(s);
}

void schedule(InputState* s) {
  if (s->timer != 0) g_source_remove(s->timer);
  s->timer = 0;
  auto at = s->order.deadline();
  if (!at) return;
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Order::Clock::now()).count();
  s->timer = g_timeout_add(static_cast<guint>(std::max<long long>(1, wait)), +[](gpointer p) -> gboolean {
    auto* s = static_cast<InputState*>(p);
    s->timer = 0;
    hand(s, s->order.expire(Order::Clock::now()));
    return G_SOURCE_REMOVE;
  }, s);
}

gboolean on_input(GtkWidget*, GdkEvent* e, gpointer p) {
  auto* s = static_cast<InputState*>(p);
  // One we hand back goes on to the view.
  if (s->handing || s->handed_back(e)) return GDK_EVENT_PROPAGATE;
  const bool now = s->order.arrive(kind_of(e), EventCopy(gdk_event_copy(e), &gdk_event_free), Order::Clock::now());
  if (now) {
    s->pass(e);
    return GDK_EVENT_PROPAGATE;
  }
  schedule(s);
  return GDK_EVENT_STOP;
}

}  // namespace

void keep_input_order(GtkPlatform* rt, WebKitUserContentManager* ucm) {
  // Lives as long as the view it orders.
  auto* s = new InputState{};
  s->rt = rt;
  s->ucm = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(ucm));
  g_object_set_data_full(G_OBJECT(rt->view), "velk-input-order", s, +[](gpointer p) {
    auto* s = static_cast<InputState*>(p);
    if (s->timer != 0) g_source_remove(s->timer);
    g_signal_handler_disconnect(s->ucm, s->seen_handler);
    g_object_unref(s->ucm);
    delete s;
  });
  for (const char* signal : {"key-press-event", "key-release-event", "button-press-event", "button-release-event",
                             "motion-notify-event", "scroll-event"})
    g_signal_connect(rt->view, signal, G_CALLBACK(on_input), s);

  webkit_user_content_manager_register_script_message_handler(ucm, "velkInput");
  s->seen_handler = g_signal_connect(ucm, "script-message-received::velkInput",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer p) {
                     auto* s = static_cast<InputState*>(p);
                     JSCValue* v = webkit_javascript_result_get_js_value(r);
                     if (!jsc_value_is_string(v)) return;
                     g_autofree char* seen = jsc_value_to_string(v);
                     const std::string what(seen);
                     if (what != "key" && what != "pointer") return;
                     hand(s, s->order.seen(what == "key" ? InputKind::key : InputKind::pointer, Order::Clock::now()));
                   }),
                   s);
  g_signal_connect(rt->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     auto* s = static_cast<InputState*>(p);
                     if (e == WEBKIT_LOAD_COMMITTED) hand(s, s->order.reset(Order::Clock::now()));
                   }),
                   s);
}

}  // namespace velk::fw::gtk
