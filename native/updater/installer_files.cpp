#include "updater/installer_files.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "lib/file_io.hpp"

namespace velk::updater {

namespace fs = std::filesystem;

Result<fs::path> updates_dir_in(const fs::path& local_app_folder) {
  fs::path dir = local_app_folder / "updates";
  const std::string failed = "Could not create updates dir: ";
  std::error_code ec;
  fs::create_directories(local_app_folder, ec);
  if (ec) return fail(failed + ec.message());
  // Made for this user alone; one already there must be as safe.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(failed + std::strerror(errno));
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return fail(failed + std::strerror(errno));
  if (auto why = why_not_private(st)) return fail(failed + *why);
  return dir;
}

std::optional<std::string> why_not_private(const struct stat& st) {
  // A file in the folder's place is no folder.
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others can write it";
  return std::nullopt;
}

Result<fs::path> updates_dir(const fw::ApplicationHandle& app) {
  auto local = app.local_app_folder();
  if (!local) return fail("Could not resolve cache dir: " + local.error());
  return updates_dir_in(local.value());
}

Result<void> validate_installer_file_name(std::string_view name) {
  bool ok = !name.empty() && name.size() <= kMaxInstallerNameBytes && name.front() != '.' &&
            name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
            name.find("..") == std::string_view::npos;
  // Control characters could break a log line or a terminal; no installer needs them.
  for (unsigned char c : name) ok = ok && c >= 0x20 && c != 0x7f;
  if (!ok) return fail("Rejected unsafe installer file name: " + std::string(name));
  return {};
}

std::string_view trim_ascii_space(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool digest_matches(std::string_view computed_hex, std::string_view expected) {
  expected = trim_ascii_space(expected);
  if (expected.empty() || expected.size() != computed_hex.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(expected[i]) != lower(computed_hex[i])) return false;
  }
  return true;
}

Result<void> write_expected_sha256(const fs::path& dir, std::string_view name, std::string_view expected) {
  // A fresh file renamed over the old name: a link planted there is replaced, never followed.
  fs::path target = dir / (std::string(name) + std::string(kDigestSuffix));
  std::string tmpl = (dir / ".digest-XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail(std::strerror(errno));
  std::string_view text = trim_ascii_space(expected);
  int err = 0;
  if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) err = errno ? errno : EIO;
  if (::close(fd) != 0 && !err) err = errno;
  std::error_code ec;
  if (err) {
    fs::remove(tmpl, ec);
    return fail(std::strerror(err));
  }
  fs::rename(tmpl, target, ec);
  if (ec) {
    std::string reason = ec.message();
    fs::remove(tmpl, ec);
    return fail(reason);
  }
  return {};
}

bool digest_file_holds(const fs::path& dir, std::string_view name, std::string_view expected) {
  fs::path file = dir / (std::string(name) + std::string(kDigestSuffix));
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return false;
  auto text = read_text_file(file);
  return text && trim_ascii_space(text.value()) == trim_ascii_space(expected);
}

}  // namespace velk::updater
