#pragma once
// One log file per local calendar day, "<prefix>-%Y-%m-%d.log", appended to, and readable by
// this user alone.
#include <functional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace velk::daily_log {

// Today's local calendar date as "%Y-%m-%d".
std::string local_date_today();

class DailyLog {
 public:
  using DateSource = std::function<std::string()>;

  // Opens today's file for appending, creating it when missing. The folder is not created.
  // The error reads "Failed to open log file <path>: <reason>".
  static Result<DailyLog> open(std::string log_dir, std::string file_prefix,
                               DateSource today = local_date_today);

  DailyLog(DailyLog&& o) noexcept;
  DailyLog& operator=(DailyLog&& o) noexcept;
  DailyLog(const DailyLog&) = delete;
  DailyLog& operator=(const DailyLog&) = delete;
  ~DailyLog();

  // One write of the bytes to the file of today's date, switching files when the date changed
  // (either way). Answers the bytes written; a failed switch answers the open error and marks
  // the log broken.
  Result<std::size_t> write(std::string_view bytes);
  bool broken() const { return broken_; }

  const std::string& log_dir() const { return log_dir_; }
  const std::string& file_prefix() const { return file_prefix_; }
  const std::string& current_date() const { return current_date_; }
  std::string path_for(std::string_view date) const;

 private:
  DailyLog() = default;
  std::string log_dir_;
  std::string file_prefix_;
  std::string current_date_;
  int fd_ = -1;
  DateSource today_;
  bool broken_ = false;
};

}  // namespace velk::daily_log
