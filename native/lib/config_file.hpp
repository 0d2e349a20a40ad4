#pragma once
// config.json on disk: where it lies, the one reader every caller uses, and the save sequence.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/result.hpp"
#include "lib/config.hpp"

namespace velk {

// The folder of config.json is the identifier under the roaming base folder; the early read
// at start-up and the set-up step both use this path.
std::filesystem::path config_file_path();

// What reading config.json found. Only a file that is not there is Absent; a file whose attributes
// or content cannot be read (or is not UTF-8) is Unreadable; one that does not parse is Corrupt.
// Start-up treats unreadable attributes as no file (`exists`); get_app_config answers them as an error.
struct ConfigFile {
  enum class State { Absent, Parsed, Unreadable, Corrupt };
  State state = State::Absent;
  bool exists = false;  // its attributes could be read
  AppConfig config;   // when Parsed
  std::string text;   // the file's text, when Parsed or Corrupt
  std::string error;  // when Unreadable or Corrupt: the system's or the reader's text

  bool parsed() const { return state == State::Parsed; }
  bool failed() const { return state == State::Unreadable || state == State::Corrupt; }
};
// A few settings: a file larger than this is no configuration, and is not read whole.
inline constexpr std::size_t kMaxConfigBytes = 1024 * 1024;
ConfigFile read_config_file(const std::filesystem::path& path);

// The save sequence. Writes are atomic (temporary file beside the file, flush, rename) and
// serialised across the process, so a reader never sees half a file.
enum class SaveStep { Serialize, CreateFolder, Write };
struct SaveFailure {
  SaveStep step;
  std::string text;
};
std::optional<SaveFailure> save_config_file_steps(const std::filesystem::path& path, const AppConfig& c,
                                                  bool create_folders = true);
Result<void> save_config_file(const std::filesystem::path& path, const AppConfig& c);
// The warning that names the step that failed, as the commands that save write it.
void log_save_failure(const SaveFailure& failure);

}  // namespace velk
