#include "velk-types/daily_log/daily_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace velk::daily_log {
namespace {

Result<int> open_append(const std::string& path) {
  const auto failed = [&](const std::string& why) {
    return fail(fmt::format("Failed to open log file {}: {}", path, why));
  };
  // O_APPEND: every write lands at the end, whoever else writes the file. O_NONBLOCK: a FIFO in
  // the file's place cannot hold the open; only a regular file, checked on the descriptor, is kept.
  // O_NOFOLLOW: a link put in the file's place cannot send the day's lines into another file.
  // The lines hold what the server pushed, so the file is this user's alone.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int err = errno;
    struct stat link {};
    if (err == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return failed("a symbolic link");
    // A FIFO without a reader refuses a non-blocking writer with ENXIO.
    return failed(err == ENXIO ? "not a regular file" : std::error_code(err, std::system_category()).message());
  }
  const auto refuse = [&](const std::string& why) {
    ::close(fd);
    return failed(why);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse("not a regular file");
  if (st.st_uid != ::geteuid()) return refuse("owned by another user");
  // A file made before it was kept private is closed to others now.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
    return refuse(std::error_code(errno, std::system_category()).message());
  ::fcntl(fd, F_SETFL, O_APPEND);
  return fd;
}

}  // namespace

std::string local_date_today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!::localtime_r(&now, &tm)) ::gmtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string DailyLog::path_for(std::string_view date) const {
  // An empty folder means the working folder.
  return (std::filesystem::path(log_dir_) / fmt::format("{}-{}.log", file_prefix_, date)).string();
}

Result<DailyLog> DailyLog::open(std::string log_dir, std::string file_prefix, DateSource today) {
  DailyLog d;
  d.log_dir_ = std::move(log_dir);
  d.file_prefix_ = std::move(file_prefix);
  d.today_ = std::move(today);
  d.current_date_ = d.today_();
  auto fd = open_append(d.path_for(d.current_date_));
  if (!fd) return fail(fd.error());
  d.fd_ = *fd;
  return Result<DailyLog>(std::move(d));
}

DailyLog::DailyLog(DailyLog&& o) noexcept
    : log_dir_(std::move(o.log_dir_)),
      file_prefix_(std::move(o.file_prefix_)),
      current_date_(std::move(o.current_date_)),
      fd_(std::exchange(o.fd_, -1)),
      today_(std::move(o.today_)),
      broken_(o.broken_) {}

DailyLog& DailyLog::operator=(DailyLog&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    log_dir_ = std::move(o.log_dir_);
    file_prefix_ = std::move(o.file_prefix_);
    current_date_ = std::move(o.current_date_);
    fd_ = std::exchange(o.fd_, -1);
    today_ = std::move(o.today_);
    broken_ = o.broken_;
  }
  return *this;
}

DailyLog::~DailyLog() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> DailyLog::write(std::string_view bytes) {
  std::string date = today_();
  if (date != current_date_) {
    current_date_ = date;
    auto fd = open_append(path_for(current_date_));
    if (!fd) {
      broken_ = true;
      return fail(fd.error());
    }
    ::close(fd_);
    fd_ = *fd;
  }
  ssize_t n;
  do {
    n = ::write(fd_, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail(std::error_code(errno, std::system_category()).message());
  return std::size_t(n);
}

}  // namespace velk::daily_log
