#include "lib/file_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fmt/format.h>

#include "lib/commands.hpp"
#include "lib/runtime.hpp"

namespace velk {
namespace {

std::string sys_error(int err) { return std::strerror(err); }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// What the blocking job leaves for the task.
struct ReadOutcome {
  std::string path;
  fw::Bytes bytes;
  std::string error;
  bool ok = false;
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

// Reads on the blocking pool; a failure of the job itself reads as "background task failed".
// The job is a named value holding only a shared slot: g++ 12 destroys a temporary lambda
// that owns a string twice when it appears inside a co_await expression.
rt::Task<void> read_file_task(std::shared_ptr<ReadOutcome> out, Responder reply) {
  auto job = [out] {
    try {
      auto read = read_regular_file(out->path);
      if (read) {
        out->bytes = std::move(read).value();
        out->ok = true;
      } else {
        out->error = read.error();
      }
    } catch (...) {
      out->error = "background task failed";
    }
    return 0;
  };
  co_await rt::run_blocking(job);
  if (out->ok) {
    reply.resolve_bytes(std::move(out->bytes));
  } else {
    reply.reject(fmt::format("Failed to read file '{}': {}", out->path, out->error));
  }
}

}  // namespace

void cmd_read_file_bytes(const ApplicationHandle&, const Json& args, const Responder& reply) {
  auto path = arg_text(args, "read_file_bytes", "path");
  if (!path) return reply.reject(path.error());
  // The task's arguments live in its own frame, not in a lambda that may go first.
  auto out = std::make_shared<ReadOutcome>();
  out->path = *path;
  rt::spawn_async([out, reply] { return read_file_task(out, reply); });
}

}  // namespace velk
