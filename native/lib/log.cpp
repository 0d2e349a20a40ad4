// Placeholder until the real log lands: console only.
#include "lib/log.hpp"

#include <cstdio>

namespace velk::log {

bool enabled(Level level, std::string_view) { return level <= Level::Info; }

void write(Level level, std::string_view, std::string_view message, std::initializer_list<Field> fields) {
  static const char* names[] = {"", "ERROR", " WARN", " INFO", "DEBUG", "TRACE"};
  std::string line = fmt::format("{} {}", names[int(level)], message);
  for (auto& f : fields) line += fmt::format(" {}={}", f.name, f.quoted ? "\"" + f.value + "\"" : f.value);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace velk::log
