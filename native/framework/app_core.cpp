/*
 * Decides what each page message, navigation and file request leads to, and reaches the window
 * only through the platform object. A page call passes the origin check and parsing, then goes by
 * its name: a "|" marks a framework command, which must also be in the capability set, and other
 * names go to the native handler. Answers to commands travel through a responder that posts back
 * to the main thread, where they are encoded and byte answers are stored for a later fetch.
 * Listener counts are tied to the current document, so calls from a replaced page do not alter
 * them.
 */
#include "framework/app_core.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "framework/bridge.hpp"

namespace velk::fw {

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool user_gesture) {
  bool own = is_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
  // A page of our own that asks for a new window fails this test and, not being a web link, ends
  // as Ignore.
  if (own && !new_window) return NavigationVerdict::Allow;
  // Everything else stays out of the view; web links a user follows go to the system browser.
  bool web = uri.starts_with("http://") || uri.starts_with("https://");
  // An https link with neither a new window nor a user gesture, such as a scripted redirect, is
  // ignored rather than opened.
  if (web && (new_window || user_gesture)) return NavigationVerdict::OpenInBrowser;
  return NavigationVerdict::Ignore;
}

AppCore::AppCore(AppContext ctx, Plugins plugins, CommandHandler handler, std::vector<std::string> argv,
                 Platform& platform, EventBatcher::Clock clock)
    : ctx_(std::move(ctx)),
      plugins_(plugins),
      handler_(std::move(handler)),
      argv_(std::move(argv)),
      platform_(platform),
      events_(platform, listeners_, std::move(clock)) {
  // Copied from ctx_ because ctx has been moved from by now.
  identity = ctx_.identity;
}

Result<void> AppCore::emit_event(std::string_view name, const Json& payload) { return events_.emit(name, payload); }
Result<void> AppCore::emit_event_text(std::string_view name, std::string payload) {
  return events_.emit_text(name, std::move(payload));
}

void AppCore::focus_window(std::string_view label) {
  if (label != ctx_.window.label) return;
  platform_.post([this] { platform_.focus_window(); });
}

void AppCore::restart() {
  // Must come first: _Exit below runs no destructors or atexit handlers, so whatever the hook
  // flushes would otherwise be lost.
  run_before_exit();
  platform_.restart(argv_);
  std::_Exit(0);
}

void AppCore::exit(int code) {
  platform_.post([this, code] { platform_.quit(code); });
}

std::string AppCore::encode(const Answer& a) {
  if (a.kind != Answer::Kind::Bytes) return encode_answer(a);
  std::string token = bytes_.put(a.bytes);
  // Bounds how long unfetched bytes stay in memory. If the page has taken them by then, the drop
  // finds no token and does nothing. The captured pointer keeps the core alive until the timer
  // fires.
  platform_.post_after(kByteAnswerLife, [self = shared_from_this(), token] { self->bytes_.drop(token); });
  return encode_answer(a, fmt::format("{}{}{}", kOrigin, kBytesPrefix, token));
}

Responder AppCore::responder(PageReply reply) {
  // Answers may come from any thread; the page hears them on the main thread.
  return Responder([self = shared_from_this(), reply = std::move(reply)](Answer a) {
    // Encoding happens inside the posted task, not on the answering thread, because encode touches
    // bytes_, which belongs to the main thread.
    self->platform_.post([self, reply, a = std::move(a)] { reply(self->encode(a)); });
  });
}

void AppCore::page_call(const char* page_uri, std::optional<std::string_view> message, PageReply reply) {
  // For refusals made before a responder exists: we are already on the main thread, so the reply
  // goes out directly. It borrows reply by reference and must not be used once reply has been
  // moved into a responder.
  auto now = [&](const Answer& a) { reply(encode(a)); };
  if (!page_uri || !is_own_origin(page_uri))
    return now(Answer::fail("bridge calls are only answered for this application's pages"));
  if (!message) return now(Answer::fail("malformed bridge message"));
  auto call = parse_bridge_message(*message);
  if (!call) return now(Answer::fail(call.error()));
  if (call->cmd.empty()) {
    // Registers the new document as the current one before its first listen call is counted.
    listeners_.enter(call->document);
    return now(Answer::ok(nullptr));
  }

  if (call->cmd.find('|') != std::string::npos) {
    if (!ctx_.capabilities.allows(call->cmd))
      return now(Answer::fail(fmt::format("Command {} not allowed by ACL", call->cmd)));
    return framework_command(*call, responder(std::move(reply)));
  }
  // The handler gets a copy and this one stays behind, so an exception or an unknown name can
  // still be rejected. If the handler had already answered, that rejection is ignored.
  Responder r = responder(std::move(reply));
  bool known = false;
  try {
    known = handler_ && handler_(handle(), call->cmd, call->args, r);
  } catch (const std::exception& e) {
    r.reject(e.what());
    return;
  }
  if (!known) r.reject(fmt::format("Command {} not found", call->cmd));
}

void AppCore::document_committed(std::string_view uri) {
  if (!is_own_origin(uri)) listeners_.clear();
}

void AppCore::framework_command(const BridgeCall& call, Responder r) {
  const std::string& cmd = call.cmd;
  const Json& args = call.args;
  auto text_arg = [&](const char* key) -> std::string {
    // Arguments come from the page in any shape, so a missing key, a value that is not text or
    // args that are not an object all give an empty string.
    auto it = args.is_object() ? args.find(key) : args.end();
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (cmd == "event|listen" || cmd == "event|unlisten") {
    std::string event = text_arg("event");
    if (!valid_event_name(event)) return r.reject(fmt::format("invalid event name: {}", event));
    // A replaced page's late calls are answered but count for nothing.
    if (!call.document.empty() && !listeners_.enter(call.document)) return r.resolve(nullptr);
    if (cmd == "event|listen") listeners_.listen(event);
    else listeners_.unlisten(event);
    return r.resolve(nullptr);
  }
  if (cmd == "event|emit" || cmd == "event|emit_to") {
    auto it = args.is_object() ? args.find("payload") : args.end();
    // An event sent without a payload carries JSON null.
    auto res = emit_event(text_arg("event"), it == args.end() ? Json() : *it);
    return res ? r.resolve(nullptr) : r.reject(res.error());
  }
  if (cmd == "app|version") return r.resolve(identity.version);
  if (cmd == "app|name") return r.resolve(identity.product_name);
  if (cmd == "app|identifier") return r.resolve(identity.identifier);
  if (cmd == "app|framework_version") return r.resolve(platform_.framework_version());
  if (cmd == "notification|is_permission_granted") return r.resolve(plugins_.notifications);
  if (cmd == "notification|request_permission" || cmd == "notification|permission_state" ||
      cmd == "notification|check_permissions")
    return r.resolve(plugins_.notifications ? "granted" : "denied");
  if ((cmd == "notification|notify" || cmd == "notification|show") && plugins_.notifications) {
    platform_.show_notification(identity.product_name, text_arg("title"), text_arg("body"));
    return r.resolve(nullptr);
  }
  if (cmd == "shell|open" && plugins_.shell_open) {
    auto res = platform_.shell_open(text_arg("path"));
    return res ? r.resolve(nullptr) : r.reject(res.error());
  }
  // Seven is the length of "dialog|", so "dialog|open" reaches the platform as "open".
  if (cmd.starts_with("dialog|") && plugins_.dialogs) return r.answer(platform_.run_dialog(cmd.substr(7), args));
  // Also reached by names the capability set allows but no branch above handles, such as
  // "menu|popup", and by commands whose plugin is switched off.
  r.reject(fmt::format("{} is not available on this platform", cmd));
}

Result<ServedFile> AppCore::serve(std::string_view uri, std::string_view path) {
  if (!is_own_origin(uri)) return fail("unknown host");
  // Checked before the store, so a byte answer can be fetched even when there is no front-end
  // store.
  if (path.starts_with(kBytesPrefix)) {
    auto bytes = bytes_.take(path.substr(kBytesPrefix.size()));
    if (!bytes) return fail("byte answer already taken");
    return ServedFile{std::string(path), std::move(*bytes), "application/octet-stream"};
  }
  if (!ctx_.store) return fail("no front-end store");
  return ctx_.store->resolve(path);
}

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

}  // namespace velk::fw
