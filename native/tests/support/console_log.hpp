#pragma once
// The log installed over a console file for the life of the object, so a test reads what was logged.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib/log.hpp"
#include "tests/support/fixtures.hpp"

namespace velk::testing {

class ConsoleLog {
 public:
  explicit ConsoleLog(std::filesystem::path file, std::unique_ptr<daily_log::DailyLog> daily = nullptr)
      : file_(std::move(file)) {
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    log::Options o;
    o.console_fd = fd_;
    installed_ = log::install(o, std::move(daily)).ok();
  }
  ~ConsoleLog() {
    log::Options quiet;
    quiet.console_fd = -1;
    (void)log::install(quiet, nullptr);
    if (fd_ >= 0) ::close(fd_);
  }
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  bool installed() const { return installed_; }
  std::string text() const { return read_file(file_); }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  bool installed_ = false;
};

}  // namespace velk::testing
