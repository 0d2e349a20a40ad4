#pragma once
// The one log of both halves: console and daily file, formatted once per line.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace velk::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kLib = "velk_lib";
inline constexpr std::string_view kClient = "velk_lib::network::client";
inline constexpr std::string_view kUpdater = "velk_lib::updater";

// A named value after the message: quoted text is written in double quotes with escapes,
// anything else bare.
struct Field {
  std::string_view name;
  std::string value;
  bool quoted = false;
};

inline Field text(std::string_view name, std::string_view value) { return {name, std::string(value), true}; }
inline Field display(std::string_view name, std::string_view value) { return {name, std::string(value), false}; }
template <class N>
  requires std::is_arithmetic_v<N>
inline Field num(std::string_view name, N value) {
  if constexpr (std::is_same_v<N, bool>) return {name, value ? "true" : "false", false};
  else return {name, fmt::format("{}", value), false};
}

// Whether a line of this level and target passes the filter.
bool enabled(Level level, std::string_view target);
// Formats and writes one line; never waits for the file.
void write(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

}  // namespace velk::log

#define VELK_LOG(level, target, ...)                                              \
  do {                                                                            \
    if (::velk::log::enabled(level, target)) ::velk::log::write(level, target, __VA_ARGS__); \
  } while (0)
