#pragma once
// The process environment as the start-up reads it: the .env loader and "set and valid text".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velk::env {

// True when the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view s);

// Strips leading and trailing Unicode White_Space.
std::string_view trim_unicode_space(std::string_view s);

// The variable's value when it is set and valid text (empty text included).
std::optional<std::string> text(const char* name);

// One .env file read into the environment: assignments in file order, variables already set
// keep their value, and reading stops at the first malformed line.
struct DotenvOutcome {
  std::filesystem::path file;  // empty when none was found
  int applied = 0;
  std::optional<int> malformed_line;  // 1-based
};

// Parses and applies one file's text.
DotenvOutcome apply_dotenv_text(std::string_view text);
// Loads the first .env found from `start` upwards; nothing happens when there is none.
DotenvOutcome load_dotenv(const std::filesystem::path& start);

}  // namespace velk::env
