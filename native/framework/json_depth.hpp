#pragma once
// Outside JSON (server frames, files, page messages) nested deeper than a fixed limit is refused
// before anything is built from it: writing, copying and walking a value recurse once per level,
// so a frame of a few hundred KB could otherwise exhaust a thread's stack.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velk::fw {

// Arrays and objects open at once, the outermost counted.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The offset of the first "[" or "{" that opens one level past the limit, brackets inside
// strings not counted; nothing when the text stays within it. The text is not checked otherwise.
std::optional<std::size_t> json_too_deep_at(std::string_view text);

// "nested deeper than 128 levels"
std::string json_too_deep_text();

}  // namespace velk::fw
