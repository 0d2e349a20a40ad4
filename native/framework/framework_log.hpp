#pragma once
// The framework's own messages (and its libraries') go to one sink the application installs,
// so they reach the application's log rather than standard error.
#include <string_view>

#include "framework/app.hpp"

namespace velk::fw {

enum class LogLevel { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kStoreTarget = "velk_framework::store";
inline constexpr std::string_view kNotificationTarget = "velk_framework::notification";

// Replaces the sink; an empty one drops every message.
void set_log_sink(LibraryLogSink sink);
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace velk::fw
