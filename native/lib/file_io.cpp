#include "lib/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "lib/env.hpp"

namespace velk {
namespace {

std::mutex g_write_mutex;  // one writer of replaced files at a time
std::atomic<unsigned> g_temp_counter{0};
WriteCheck g_write_check;  // guarded by g_write_mutex

int access_write_check(const std::filesystem::path& p) { return ::access(p.c_str(), W_OK) == 0 ? 0 : errno; }

// The file a path finally names: symlinks followed one by one, so a link whose target does not
// exist yet still names where the file is to be made.
Result<std::filesystem::path> final_target(std::filesystem::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    auto next = std::filesystem::read_symlink(p, ec);
    if (ec) return fail(ec.message());
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return fail(io_error_text(ELOOP));
}

Result<void> replace_locked(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  mode_t mode = 0644;
  struct stat st;
  bool existing = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existing) {
    mode = st.st_mode & 07777;
    if (int err = (g_write_check ? g_write_check : access_write_check)(path)) return fail(io_error_text(err));
  }
  std::filesystem::path tmp =
      dir / fmt::format(".{}.{}.{}.tmp", path.filename().string(), ::getpid(), g_temp_counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(io_error_text(errno));
  auto abandon = [&](int err) -> Result<void> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(io_error_text(err));
  };
  if (existing) {
    // The umask narrowed the mode given to open; the replaced file keeps exactly its own.
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) return abandon(errno);
  }
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    done += std::size_t(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(io_error_text(err));
  }
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);  // the rename itself survives a power cut
    ::close(dfd);
  }
  return {};
}

}  // namespace

bool file_exists(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string io_error_text(int err) { return std::error_code(err, std::system_category()).message(); }

Result<std::string> read_text_file(const std::filesystem::path& p, std::size_t max_bytes) {
  // Without blocking, so that a FIFO in the file's place cannot hold the caller; only a regular
  // file, checked on the open descriptor itself, is read.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(io_error_text(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(io_error_text(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? io_error_text(EISDIR) : std::string("not a regular file"));
  }
  auto too_large = [&] {
    ::close(fd);
    return fail(fmt::format("file is larger than {} bytes", max_bytes));
  };
  if (std::uint64_t(st.st_size) > max_bytes) return too_large();
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(io_error_text(err));
    }
    if (n == 0) break;
    // It may have grown since it was measured.
    if (std::size_t(n) > max_bytes - out.size()) return too_large();
    out.append(buf, std::size_t(n));
  }
  ::close(fd);
  if (!env::valid_utf8(out)) return fail("stream did not contain valid UTF-8");
  return out;
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  std::lock_guard lock(g_write_mutex);
  auto target = final_target(path);
  if (!target) return fail(target.error());
  return replace_locked(*target, text);
}

void set_write_check(WriteCheck check) {
  std::lock_guard lock(g_write_mutex);
  g_write_check = std::move(check);
}

}  // namespace velk
