#pragma once
// The desktop framework contract: one window with the system web view, the command bridge,
// events to the pages and the managed application state. Plain types only; the platform
// back end lives in its own folder and nothing else includes its headers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/result.hpp"

namespace velk::fw {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

class FrontendStore;

// One answer to a page call: a JSON value, raw bytes, or one line of error text.
struct Answer {
  enum class Kind { Value, Text, Bytes, Error };
  Kind kind = Kind::Value;
  Json value;
  std::string text;  // Kind::Text: ready-made JSON whose key order must be kept
  Bytes bytes;
  std::string error;

  static Answer ok(Json v);
  static Answer json_text(std::string compact_json);
  static Answer raw(Bytes b);
  static Answer fail(std::string text);
};

// Hands exactly one answer back to the page. Copyable and callable from any thread; every
// answer after the first is ignored, and a call dropped without an answer is answered with an
// error so the page never waits for ever.
class Responder {
 public:
  using Sink = std::function<void(Answer)>;
  explicit Responder(Sink sink);
  void resolve(Json value) const { answer(Answer::ok(std::move(value))); }
  // For records whose keys travel in declared order (Json objects are sorted).
  void resolve_json_text(std::string compact_json) const { answer(Answer::json_text(std::move(compact_json))); }
  void resolve_bytes(Bytes bytes) const { answer(Answer::raw(std::move(bytes))); }
  void reject(std::string text) const { answer(Answer::fail(std::move(text))); }
  void answer(Answer a) const;
  bool answered() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
};

struct Identity {
  std::string product_name = VELK_PRODUCT_NAME;
  std::string version = VELK_VERSION;
  std::string identifier = VELK_IDENTIFIER;
};

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "VELK App";
  int width = 800;
  int height = 600;
  bool maximized = true;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool file_drop = true;
};

// Framework commands "<facility>|<command>" the pages may call.
class CapabilitySet {
 public:
  static CapabilitySet standard();
  bool allows(std::string_view full_name) const;
  std::size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;  // sorted
};

struct AppContext {
  Identity identity;
  WindowConfig window;
  const FrontendStore* store = nullptr;
  CapabilitySet capabilities;
};

class Runtime;

class ApplicationHandle {
 public:
  ApplicationHandle() = default;
  explicit ApplicationHandle(std::shared_ptr<Runtime> rt) : rt_(std::move(rt)) {}

  // Emits a named event with a JSON payload to the pages; callable from any thread.
  Result<void> emit_event(std::string_view name, const Json& payload) const;
  // The same with the payload as JSON text already checked to be one value; it reaches the pages
  // as it is, never built into a tree here.
  Result<void> emit_event_text(std::string_view name, std::string payload) const;

  template <class T>
  void manage(std::shared_ptr<T> state) const {
    put_state(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(state)));
  }
  template <class T>
  std::shared_ptr<T> get_managed_state() const {
    return std::static_pointer_cast<T>(get_state(std::type_index(typeid(T))));
  }

  const Identity& identity() const;
  void focus_window(std::string_view label) const;
  [[noreturn]] void restart() const;
  void exit(int code) const;
  // APPDATA / XDG_CONFIG_HOME joined with the identifier.
  Result<std::filesystem::path> roaming_app_folder() const;
  // LOCALAPPDATA / XDG_DATA_HOME joined with the identifier.
  Result<std::filesystem::path> local_app_folder() const;

  bool valid() const { return rt_ != nullptr; }

 private:
  void put_state(std::type_index, std::shared_ptr<void>) const;
  std::shared_ptr<void> get_state(std::type_index) const;
  std::shared_ptr<Runtime> rt_;
};

// Answers false for a command name it does not know.
using CommandHandler =
    std::function<bool(const ApplicationHandle&, const std::string& name, const Json& args, Responder)>;
using SetupStep = std::function<void(const ApplicationHandle&)>;

// Messages the toolkit's own libraries log (level 1 error .. 5 trace, their domain, the text).
using LibraryLogSink = std::function<void(int level, std::string_view domain, std::string_view message)>;

struct Plugins {
  bool shell_open = true;
  bool notifications = true;
  bool dialogs = true;
};

// The builder: plugins, the one handler of page calls and the one set-up step, then run.
class Builder {
 public:
  Builder& plugins(Plugins p);
  Builder& invoke_handler(CommandHandler h);
  Builder& setup(SetupStep s);
  // Where the libraries' log messages go; without one they keep their default output.
  Builder& library_log(LibraryLogSink sink);
  // Builds the application from the context and runs the event loop; returns the exit code,
  // or an error when the application cannot be built.
  Result<int> run(AppContext ctx, int argc, char** argv);

 private:
  Plugins plugins_;
  CommandHandler handler_;
  SetupStep setup_;
  LibraryLogSink library_log_;
};

// Run once before the process ends in order (window closed, exit, restart), e.g. to flush the log.
void set_before_exit(std::function<void()> fn);
void run_before_exit();

// Base folders shared by start-up and the handle: APPDATA / LOCALAPPDATA when set, else the
// XDG folders.
std::filesystem::path roaming_base_folder();
std::filesystem::path local_base_folder();

}  // namespace velk::fw
