#pragma once
// SHA-256 with OpenSSL: fed piece by piece while a download streams, or over a whole file.
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace velk::updater {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t len);
  // 64 lower-case hexadecimal digits; the object is spent afterwards.
  std::string hex();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

// A Sha256 on a thread of its own, fed copies of the pieces in order, so hashing runs beside the
// network and the disk rather than after each piece. Holds at most `max_queued` bytes.
class BackgroundSha256 {
 public:
  explicit BackgroundSha256(std::size_t max_queued = 4u << 20);
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;
  void update(const void* data, std::size_t len);  // waits while the queue is full
  std::string hex();                               // after the last piece

 private:
  struct Shared;
  std::unique_ptr<Shared> s_;
};

// The file's digest, or "Could not read file: <reason>".
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same over an open descriptor, read from its current offset to the end.
Result<std::string> sha256_fd_hex(int fd);

}  // namespace velk::updater
