// Which event names the pages may be sent: letters and digits of any script, "-", "/", ":", "_".
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "framework/runtime.hpp"

namespace velk::fw {

bool valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > INT32_MAX) return false;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto n = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);  // negative for ill-formed UTF-8: overlong, surrogate, cut short
    if (c < 0) return false;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    // Letters as Unicode's Alphabetic property counts them, so that the vowel signs of Indic
    // scripts belong to their words, and decimal digits.
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !u_isdigit(c)) return false;
  }
  return true;
}

}  // namespace velk::fw
