#pragma once
// The platform-free half of the application: page calls (the origin and capability checks, the
// framework commands, the native command handler), events to the pages, byte answers and the
// served files. A back end owns the window and web view and forwards to this through plain
// types; the core reaches the platform only through `Platform`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"
#include "framework/bridge.hpp"
#include "framework/byte_answers.hpp"
#include "framework/page_events.hpp"
#include "framework/platform.hpp"
#include "framework/runtime.hpp"
#include "framework/store.hpp"

namespace velk::fw {

// What becomes of a navigation the web view is about to make.
enum class NavigationVerdict { Allow, OpenInBrowser, Ignore };
NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool user_gesture);

class AppCore final : public Runtime, public std::enable_shared_from_this<AppCore> {
 public:
  // Receives the encoded answer of one page call, exactly once, on the main thread.
  using PageReply = std::function<void(const std::string& encoded)>;

  AppCore(AppContext ctx, Plugins plugins, CommandHandler handler, std::vector<std::string> argv,
          Platform& platform, EventBatcher::Clock clock = EventBatcher::steady_now_us);

  const AppContext& context() const { return ctx_; }
  const Plugins& plugins() const { return plugins_; }
  ApplicationHandle handle() { return ApplicationHandle(shared_from_this()); }

  // Main thread: a message from the page at page_uri (null when the view has none); nullopt
  // when the message is not text.
  void page_call(const char* page_uri, std::optional<std::string_view> message, PageReply reply);
  // Main thread: the file for a request of the web view to our scheme.
  Result<ServedFile> serve(std::string_view uri, std::string_view path);
  // Main thread: the view committed a new document at uri. Our pages announce themselves, so
  // only a document that is not ours ends the listeners here: clearing on our own commit would
  // also drop what the new page registered before the commit reached us.
  void document_committed(std::string_view uri);

  Result<void> emit_event(std::string_view name, const Json& payload) override;
  Result<void> emit_event_text(std::string_view name, std::string payload) override;
  void focus_window(std::string_view label) override;
  [[noreturn]] void restart() override;
  void exit(int code) override;

  // Byte answers nobody fetches are dropped after this long.
  static constexpr std::chrono::seconds kByteAnswerLife{60};

 private:
  Responder responder(PageReply reply);
  std::string encode(const Answer& a);
  void framework_command(const BridgeCall& call, Responder r);

  AppContext ctx_;
  Plugins plugins_;
  CommandHandler handler_;
  std::vector<std::string> argv_;
  Platform& platform_;
  ListenerCounts listeners_;  // main thread
  ByteAnswers bytes_;         // main thread
  EventBatcher events_;
};

}  // namespace velk::fw
