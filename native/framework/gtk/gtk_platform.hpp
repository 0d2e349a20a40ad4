#pragma once
// The GTK/WebKitGTK platform: one window with one web view, forwarding page calls, scheme
// requests and navigation decisions to the application core.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/app_core.hpp"
#include "framework/platform.hpp"

namespace velk::fw::gtk {

// Runs fn on the main thread (at once when called there), or after delay_ms.
void on_main(std::function<void()> fn, guint delay_ms = 0);

class GtkPlatform final : public Platform {
 public:
  std::shared_ptr<AppCore> core;
  bool automation = false;
  int exit_code = 0;

  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  bool ask_renderer = false;  // the raster choice waits for GL's renderer (settle_raster)

  // Drag-and-drop state; main thread only.
  bool dropping = false;
  double drop_x = 0, drop_y = 0;
  bool drag_inside = false;
  bool leave_pending = false;

  void post(std::function<void()> fn) override;
  void post_after(std::chrono::milliseconds delay, std::function<void()> fn) override;
  void dispatch_to_page(const std::string& batch) override;
  std::string framework_version() const override;
  void show_notification(const std::string& app_name, const std::string& title, const std::string& body) override;
  Result<void> shell_open(std::string_view uri) override;
  Answer run_dialog(std::string_view kind, const Json& args) override;
  void focus_window() override;
  void quit(int code) override;
  [[noreturn]] void restart(const std::vector<std::string>& argv) override;

  // Signal handlers of the web view.
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void serve(WebKitURISchemeRequest* request);
  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  // Asks GL's renderer and applies the raster choice, once, if it still waits for that.
  void settle_raster();

  Json position(double x, double y) { return Json{{"x", x}, {"y", y}}; }
  void emit(std::string_view name, const Json& payload) { (void)core->emit_event(name, payload); }
};

// The window "main" with its web view, our scheme, the bridge and file drops (gtk_window.cpp).
void create_window(GtkPlatform* rt);

// Keys and presses reach the view in the order the user made them (gtk_input.cpp).
void keep_input_order(GtkPlatform* rt, WebKitUserContentManager* ucm);

// Where the web view rasterises (gtk_rendering.cpp). Before the view: applies the environment's
// override and answers true, or answers false when GL must be asked. After the view's first
// load has begun: asks GL (a context on a window never shown, on the main thread) and rasterises
// on the CPU when its renderer is a software rasteriser.
bool raster_forced(WebKitSettings* settings);
void ask_renderer_of(WebKitWebView* view);

}  // namespace velk::fw::gtk
