// Stand-ins for the configuration writer until the start-up work lands; the real definitions
// take precedence as soon as they exist.
#include <fstream>

#include "lib/config.hpp"

namespace velk {

// Both definitions are weak symbols, so the linker takes a strong definition of the same function
// over them instead of reporting a duplicate.
__attribute__((weak)) Result<std::string> app_config_to_pretty_json(const AppConfig& c) {
  nlohmann::ordered_json j;
  // An unset value becomes JSON null rather than a left-out key, so the five keys are present
  // whatever is set.
  auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(); };
  j["server_url"] = opt(c.server_url);
  j["db_path"] = opt(c.db_path);
  j["attachments_path"] = opt(c.attachments_path);
  j["logs_dir"] = opt(c.logs_dir);
  j["silent_update"] = c.silent_update ? nlohmann::ordered_json(*c.silent_update) : nlohmann::ordered_json();
  return j.dump(2);
}

__attribute__((weak)) Result<void> save_config_file(const std::filesystem::path& path, const AppConfig& c) {
  auto text = app_config_to_pretty_json(c);
  if (!text) return fail(text.error());
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message());
  // The text goes to a sibling with ".tmp" added and is renamed over the target, which therefore
  // keeps its old content while the new is written.
  auto tmp = path;
  tmp += ".tmp";
  {
    // The stream's scope ends before the rename, which closes the file and flushes its buffer
    // first.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail("cannot write " + tmp.string());
    f << *text;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace velk
