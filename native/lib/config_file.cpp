/*
 * Turns a path into a ConfigFile in three stages, attributes, text, then parsing, and stops at the
 * first that fails with its state and error filled in. Saving runs the other way: the config
 * becomes JSON text before the disk is touched, then the folder is made, then the file is
 * replaced. A failed save comes back as its step and text, which save_config_file reduces to the
 * text and log_save_failure words as a warning.
 */
#include "lib/config_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "framework/app.hpp"
#include "lib/file_io.hpp"
#include "lib/log.hpp"

namespace velk {

std::filesystem::path config_file_path() { return fw::roaming_base_folder() / VELK_IDENTIFIER / "config.json"; }

ConfigFile read_config_file(const std::filesystem::path& path) {
  ConfigFile out;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOENT alone keeps the default Absent state. Any other error, such as ENOTDIR when a parent
    // is a plain file, gives Unreadable with `exists` still false.
    if (errno == ENOENT) return out;
    out.state = ConfigFile::State::Unreadable;
    out.error = io_error_text(errno);
    return out;
  }
  out.exists = true;
  auto text = read_text_file(path, kMaxConfigBytes);
  if (!text) {
    out.state = ConfigFile::State::Unreadable;
    out.error = text.error();
    return out;
  }
  // Stored before parsing, so that a Corrupt result still carries the text that failed.
  out.text = std::move(*text);
  auto parsed = parse_app_config(out.text);
  if (!parsed) {
    out.state = ConfigFile::State::Corrupt;
    out.error = parsed.error();
    return out;
  }
  out.state = ConfigFile::State::Parsed;
  out.config = std::move(*parsed);
  return out;
}

std::optional<SaveFailure> save_config_file_steps(const std::filesystem::path& path, const AppConfig& c,
                                                  bool create_folders) {
  auto text = app_config_to_pretty_json(c);
  if (!text) return SaveFailure{SaveStep::Serialize, text.error()};
  if (create_folders && path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return SaveFailure{SaveStep::CreateFolder, ec.message()};
  }
  auto written = write_file_atomically(path, *text);
  if (!written) return SaveFailure{SaveStep::Write, written.error()};
  return std::nullopt;
}

Result<void> save_config_file(const std::filesystem::path& path, const AppConfig& c) {
  if (auto f = save_config_file_steps(path, c)) return fail(f->text);
  return {};
}

void log_save_failure(const SaveFailure& failure) {
  const char* what = failure.step == SaveStep::Serialize      ? "[App] Failed to serialize config: {}"
                     : failure.step == SaveStep::CreateFolder ? "[App] Failed to create config directory: {}"
                                                              : "[App] Failed to write config file: {}";
  VELK_LOG(log::Level::Warn, log::kLib, fmt::format(fmt::runtime(what), log::escape_controls(failure.text)));
}

}  // namespace velk
