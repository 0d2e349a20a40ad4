#pragma once
// What a platform back end provides to the platform-free application core: the main thread,
// the page's event dispatcher, the window and the desktop services. One implementation per
// platform (GTK/WebKitGTK in gtk/); the core and everything above it see only this.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace velk::fw {

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs fn on the main thread soon; callable from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn on the main thread once the delay has passed; callable from any thread.
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;

  // Main thread: hands a batch of events (JSON text [[name, payload], ...]) to the page's
  // dispatcher, as an argument rather than as script text.
  virtual void dispatch_to_page(const std::string& batch) = 0;

  // The web view's name and version, e.g. "webkitgtk 2.50.6".
  virtual std::string framework_version() const = 0;
  // Main thread. A notification that cannot be shown is only logged.
  virtual void show_notification(const std::string& app_name, const std::string& title,
                                 const std::string& body) = 0;
  virtual Result<void> shell_open(std::string_view uri) = 0;
  // "message", "open" or "save"; modal over the window.
  virtual Answer run_dialog(std::string_view kind, const Json& args) = 0;

  // Main thread.
  virtual void focus_window() = 0;
  virtual void quit(int code) = 0;
  // Starts the program again with these arguments and ends this process.
  [[noreturn]] virtual void restart(const std::vector<std::string>& argv) = 0;
};

}  // namespace velk::fw
