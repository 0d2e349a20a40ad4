#include "lib/file_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "lib/blocking.hpp"
#include "lib/command_args.hpp"

namespace velk {
namespace {

std::string sys_error(int err) { return std::strerror(err); }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<fw::Bytes> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  Fd f;
  // O_NONBLOCK: opening a FIFO must not hang the pool; it is refused below anyway.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return fail(sys_error(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return fail(sys_error(errno));
  if (S_ISDIR(st.st_mode)) return fail(sys_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return fail(fmt::format("{} (over {} MiB)", sys_error(EFBIG), max_bytes / (1024 * 1024)));
  }
  fw::Bytes out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    // A file that grows while it is read is still held to the limit.
    if (got == out.size()) {
      if (out.size() >= max_bytes + 1) break;
      out.resize(std::min<std::uint64_t>(max_bytes + 1, out.size() + 65536));
    }
    ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sys_error(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return fail(fmt::format("{} (over {} MiB)", sys_error(EFBIG), max_bytes / (1024 * 1024)));
  out.resize(got);
  return out;
}

namespace {

// A plain coroutine function, so the path lives in the task's own frame.
rt::Task<void> read_file_task(std::string path, Responder reply) {
  auto job = [&path] { return read_regular_file(path); };
  auto read = co_await rt::blocking(job);
  if (read) reply.resolve_bytes(std::move(read).value());
  else reply.reject(fmt::format("Failed to read file '{}': {}", path, read.error()));
}

}  // namespace

void cmd_read_file_bytes(const ApplicationHandle&, const Json& args, const Responder& reply) {
  auto path = arg_text(args, "read_file_bytes", "path");
  if (!path) return reply.reject(path.error());
  rt::spawn_async([path = std::move(path.value()), reply] { return read_file_task(path, reply); });
}

}  // namespace velk
