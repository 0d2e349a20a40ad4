#pragma once
// What an ApplicationHandle reaches: implemented by the platform back end (and by a recording
// runtime in unit tests).
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "framework/app.hpp"

namespace velk::fw {

class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual Result<void> emit_event(std::string_view name, const Json& payload) = 0;
  // The payload as JSON text, one valid value, handed on as it is. A runtime that cannot carry
  // text reads it first.
  virtual Result<void> emit_event_text(std::string_view name, std::string payload) {
    return emit_event(name, Json::parse(payload));
  }
  virtual void focus_window(std::string_view label) = 0;
  [[noreturn]] virtual void restart() = 0;
  virtual void exit(int code) = 0;

  Identity identity;
  std::mutex state_mutex;
  std::map<std::type_index, std::shared_ptr<void>> states;
};

// Event names hold only letters and digits of any script, "-", "/", ":" and "_", in UTF-8.
bool valid_event_name(std::string_view name);

}  // namespace velk::fw
