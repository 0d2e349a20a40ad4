#pragma once
// SHA-256 with OpenSSL: fed piece by piece while a download streams, or over a whole file.
#include <filesystem>
#include <memory>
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

// The file's digest, or "Could not read file: <reason>".
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same over an open descriptor, read from its current offset to the end.
Result<std::string> sha256_fd_hex(int fd);

}  // namespace velk::updater
