/*
 * Scans JSON text once without building anything, tracking only strings and open brackets, so the
 * answer costs no recursion.
 */
#include "framework/json_depth.hpp"

#include <fmt/format.h>

namespace velk::fw {

std::optional<std::size_t> json_too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  for (const char* c = p; c < end; ++c) {
    switch (*c) {
      case '"':
        // Skip to the closing quote; an escaped character is never a quote that closes.
        for (++c; c < end && *c != '"'; ++c)
          if (*c == '\\') ++c;
        // An unclosed string swallows the rest, so no bracket is left to count.
        if (c >= end) return std::nullopt;
        break;
      case '[':
      case '{':
        // With 128 open the next opener makes 129 and is reported; 128 itself passes.
        if (++depth > kMaxJsonDepth) return std::size_t(c - p);
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

std::string json_too_deep_text() { return fmt::format("nested deeper than {} levels", kMaxJsonDepth); }

}  // namespace velk::fw
