/*
 * Turns command results into answers, delivers them through a responder, and passes
 * application-handle calls on to the runtime. Copies of a responder share one sink and one flag,
 * so whichever copy answers first settles the call for the others. Managed state lives in the
 * runtime, keyed by type and guarded by the runtime's mutex. The before-exit hook is kept apart
 * from it, in globals with their own lock.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "framework/app.hpp"
#include "framework/runtime.hpp"

namespace velk::fw {

Answer Answer::ok(Json v) {
  Answer a;
  a.kind = Kind::Value;
  a.value = std::move(v);
  return a;
}
Answer Answer::json_text(std::string compact_json) {
  Answer a;
  a.kind = Kind::Text;
  a.text = std::move(compact_json);
  return a;
}
Answer Answer::raw(Bytes b) {
  Answer a;
  a.kind = Kind::Bytes;
  a.bytes = std::move(b);
  return a;
}
Answer Answer::fail(std::string text) {
  Answer a;
  a.kind = Kind::Error;
  a.error = std::move(text);
  return a;
}

struct Responder::Shared {
  Sink sink;
  std::atomic<bool> done{false};
  ~Shared() {
    // Dropped without an answer: the page still gets exactly one.
    if (!done.exchange(true) && sink) sink(Answer::fail("command ended without an answer"));
  }
};

Responder::Responder(Sink sink) : s_(std::make_shared<Shared>()) { s_->sink = std::move(sink); }

void Responder::answer(Answer a) const {
  // The exchange sets the flag and reads its old value in one step, so of two threads answering
  // together only one goes on to the sink.
  if (s_->done.exchange(true)) return;
  if (s_->sink) s_->sink(std::move(a));
}

bool Responder::answered() const { return s_->done.load(); }

Result<void> ApplicationHandle::emit_event(std::string_view name, const Json& payload) const {
  if (!rt_) return fail("application is not running");
  return rt_->emit_event(name, payload);
}

Result<void> ApplicationHandle::emit_event_text(std::string_view name, std::string payload) const {
  if (!rt_) return fail("application is not running");
  return rt_->emit_event_text(name, std::move(payload));
}

void ApplicationHandle::put_state(std::type_index t, std::shared_ptr<void> s) const {
  std::lock_guard lock(rt_->state_mutex);
  rt_->states[t] = std::move(s);
}

std::shared_ptr<void> ApplicationHandle::get_state(std::type_index t) const {
  if (!rt_) return nullptr;
  std::lock_guard lock(rt_->state_mutex);
  auto it = rt_->states.find(t);
  return it == rt_->states.end() ? nullptr : it->second;
}

const Identity& ApplicationHandle::identity() const {
  // Static, so that the reference returned for a handle without a runtime stays valid after the
  // call.
  static const Identity fallback;
  return rt_ ? rt_->identity : fallback;
}

void ApplicationHandle::focus_window(std::string_view label) const {
  if (rt_) rt_->focus_window(label);
}

namespace {
std::mutex g_exit_mutex;
std::function<void()> g_before_exit;
}  // namespace

void set_before_exit(std::function<void()> fn) {
  std::lock_guard lock(g_exit_mutex);
  g_before_exit = std::move(fn);
}

void run_before_exit() {
  std::function<void()> fn;
  {
    std::lock_guard lock(g_exit_mutex);
    // Swapping the hook out under the lock means a second call finds nothing to run. It is called
    // after the lock is released, so it may itself call set_before_exit without deadlocking.
    fn = std::exchange(g_before_exit, nullptr);
  }
  if (fn) fn();
}

void ApplicationHandle::restart() const {
  if (rt_) rt_->restart();
  // Ends the process when the handle has no runtime, as the noreturn promise demands.
  std::_Exit(0);
}

void ApplicationHandle::exit(int code) const {
  if (rt_) rt_->exit(code);
}

namespace {
std::filesystem::path env_folder(const char* var, const char* xdg, const char* fallback) {
  if (const char* v = std::getenv(var)) return v;
  // An empty variable counts as unset here. With neither override set and HOME=/home/u, the
  // fallback ".config" gives /home/u/.config; without HOME it is relative to the working
  // directory.
  if (const char* x = std::getenv(xdg); x && *x) return x;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / fallback;
}
}  // namespace

std::filesystem::path roaming_base_folder() { return env_folder("APPDATA", "XDG_CONFIG_HOME", ".config"); }
std::filesystem::path local_base_folder() { return env_folder("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share"); }

Result<std::filesystem::path> ApplicationHandle::roaming_app_folder() const {
  return roaming_base_folder() / identity().identifier;
}
Result<std::filesystem::path> ApplicationHandle::local_app_folder() const {
  return local_base_folder() / identity().identifier;
}

}  // namespace velk::fw
