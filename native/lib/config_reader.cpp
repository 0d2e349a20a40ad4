// parse_app_config: the strict reader of config.json.
#include <fmt/format.h>

#include "framework/json_depth.hpp"
#include "lib/config.hpp"
#include "lib/json_cursor.hpp"

namespace velk {
namespace {

// Reads the config either as an object with named fields or as an array in field order. The checks
// rely on fail() and invalid_type() not returning: the code after them peeks without testing for
// the end again.
class Reader : JsonCursor {
 public:
  using JsonCursor::JsonCursor;

  AppConfig read() {
    skip_ws();
    if (eof()) fail("EOF while parsing a value", i_);
    AppConfig c;
    if (peek() == '{') read_object(c);
    else if (peek() == '[') read_array(c);
    else invalid_type("struct AppConfig");
    skip_ws();
    // Errors about a character pass i_ + 1 to count it as consumed, those about the end pass i_.
    // For `{}x` that is 3, so column 3.
    if (!eof()) fail("trailing characters", i_ + 1);
    return c;
  }

 private:
  void read_object(AppConfig& c) {
    ++i_;  // {
    bool seen[5] = {};
    skip_ws();
    if (eof()) fail("EOF while parsing an object", i_);
    if (peek() == '}') {
      ++i_;
      return;
    }
    for (;;) {
      std::string key = read_key();
      int field = -1;
      for (int f = 0; f < 5; ++f)
        if (key == kAppConfigFields[f]) field = f;
      if (field >= 0 && seen[field]) fail(fmt::format("duplicate field `{}`", key), i_);
      skip_ws();
      if (eof()) fail("EOF while parsing an object", i_);
      if (peek() != ':') fail("expected `:`", i_ + 1);
      ++i_;
      if (field >= 0) {
        read_field(c, field);
        // Set for a null too, so a known key given first as null and then as a string is a
        // duplicate.
        seen[field] = true;
      } else {
        // An unknown key is ignored, but its value must still be well-formed JSON.
        skip_value();
      }
      skip_ws();
      if (eof()) fail("EOF while parsing an object", i_);
      if (peek() == '}') {
        ++i_;
        return;
      }
      if (peek() != ',') fail("expected `,` or `}`", i_ + 1);
      ++i_;
      skip_ws();
      if (eof()) fail("EOF while parsing an object", i_);
      if (peek() == '}') fail("trailing comma", i_ + 1);
    }
  }

  void read_array(AppConfig& c) {
    ++i_;  // [
    int n = 0;
    for (;;) {
      skip_ws();
      if (eof()) fail("EOF while parsing a list", i_);
      if (peek() == ']') {
        if (n > 0) fail("trailing comma", i_ + 1);  // only reached right after a comma
        break;
      }
      read_field(c, n++);
      skip_ws();
      if (eof()) fail("EOF while parsing a list", i_);
      if (peek() == ']') break;
      if (peek() != ',') fail("expected `,` or `]`", i_ + 1);
      ++i_;
      // Stops before read_field is called with 5, which its switch would store in logs_dir.
      if (n == 5) {
        skip_ws();
        if (!eof() && peek() == ']') fail("trailing comma", i_ + 1);
        fail("trailing characters", i_ + 1);
      }
    }
    // Four elements are enough; silent_update then keeps its default.
    if (n < 4) fail(fmt::format("invalid length {}, expected struct AppConfig with 5 elements", n), i_ + 1);
    ++i_;  // ]
  }

  // `field` is both the array position and the index into kAppConfigFields, so the switch and that
  // list must keep the same order.
  void read_field(AppConfig& c, int field) {
    skip_ws();
    if (eof()) fail("EOF while parsing a value", i_);
    if (peek() == 'n') {
      literal("null");
      return;  // absent
    }
    if (field == 4) {
      if (peek() == 't' || peek() == 'f') {
        bool v = peek() == 't';
        literal(v ? "true" : "false");
        c.silent_update = v;
        return;
      }
      invalid_type("a boolean");
    }
    if (peek() != '"') invalid_type("a string");
    std::string v = read_string();
    switch (field) {
      case 0: c.server_url = std::move(v); break;
      case 1: c.db_path = std::move(v); break;
      case 2: c.attachments_path = std::move(v); break;
      default: c.logs_dir = std::move(v); break;
    }
  }
};

}  // namespace

Result<AppConfig> parse_app_config(std::string_view text) {
  // Runs over the whole text first, so this error comes before anything Reader would report.
  if (auto at = fw::json_too_deep_at(text)) return fail("recursion limit exceeded" + json_position_text(text, *at + 1));
  try {
    return Reader(text).read();
  } catch (const JsonFailure& f) {
    return fail(f.reason + json_position_text(text, f.consumed));
  }
}

}  // namespace velk
