// A cursor over JSON text for strict readers: it reads strings, numbers and literals, skips
// values of any depth, and names what it found in serde_json's words when a type is wrong.
// Errors leave as a thrown JsonFailure with the count of bytes read, caught by the reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velk {

struct JsonFailure {
  std::string reason;
  std::size_t consumed;  // bytes read when the reader stopped, the offending one included
};

// " at line L column C" of the point `consumed` bytes into `s`.
std::string json_position_text(std::string_view s, std::size_t consumed);

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view s) : s_(s) {}

 protected:
  [[noreturn]] void fail(std::string reason, std::size_t consumed) { throw JsonFailure{std::move(reason), consumed}; }
  bool eof() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  void skip_ws() {
    while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++i_;
  }

  // Names what stands at the cursor in a type error.
  [[noreturn]] void invalid_type(std::string_view expected);
  void literal(std::string_view word);
  // Reads a number and describes it as "integer `N`" or "floating point `X`".
  std::string read_number();
  std::string read_string();
  std::string read_key();
  // Reads and drops one value of any depth without recursion.
  void skip_value();

  std::string_view s_;
  std::size_t i_ = 0;

 private:
  unsigned hex4();
  void skip_scalar();
  void key_and_colon();
};

}  // namespace velk
