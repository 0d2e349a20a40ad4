#pragma once
// The line layout shared by both outputs, for the emitting thread.
#include <chrono>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "lib/log.hpp"

namespace velk::log::detail {

// The timestamp of the given second in the offset, cached per thread: a busy thread formats it
// once a second, not once a line.
std::string_view cached_timestamp(std::chrono::system_clock::time_point t, int offset_seconds);

// Appends one whole line, ending in "\n", to `out`: at most `limit` bytes of its text (colour codes
// not counted), then "… (N more bytes)" when it is longer.
void format_into(fmt::memory_buffer& out, std::string_view stamp, Level level, std::string_view message,
                 std::initializer_list<Field> fields, bool colour, std::size_t limit);

}  // namespace velk::log::detail
