#pragma once
// What telling a reply from a push needs of a server frame, read in one pass without building
// the frame: a push of N bytes then costs about N, however many values it holds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// Values a frame may hold, the frame itself counted: past it a frame is refused before anything
// is made of it, as the pages would otherwise build every one of them.
inline constexpr std::size_t kMaxFrameElements = 200'000;

struct FrameOutline {
  bool json = false;      // the text is one JSON value
  bool too_many = false;  // reading stopped past the element bound; nothing else is known
  bool object = false;
  std::optional<std::string> id;     // the top-level "id" when it is text and named once
  std::optional<std::string> event;  // the last top-level "event" when it is text
  std::optional<std::string_view> data;  // the text of the last top-level "data", as it came
};

FrameOutline outline_frame(std::string_view text, std::size_t max_elements = kMaxFrameElements);

// "has more than 200000 elements"
std::string too_many_elements_text();

}  // namespace velk
