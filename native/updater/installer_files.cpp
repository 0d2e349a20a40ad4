/*
 * Prepares the updates folder and keeps the rules for what lies in it: installer names, digest
 * comparison and the digest file beside each installer. updates_dir finds the application's
 * folder, updates_dir_in creates "updates" below it, and private_updates_folder checks ownership
 * and write access before giving back the real path. Callers should use that returned path, since
 * it is the one that was compared with the checked folder. Nothing is held between calls; the
 * state is on disk.
 */
#include "updater/installer_files.hpp"

#include <fcntl.h>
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
  // Made for this user alone; one already there is checked like any other.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(failed + std::strerror(errno));
  return private_updates_folder(dir);
}

Result<fs::path> private_updates_folder(const fs::path& dir) {
  const std::string failed = "Could not create updates dir: ";
  // The effective user is the one that owns the files this process creates, so ownership is
  // compared with it.
  const uid_t me = ::geteuid();
  struct stat link {};
  if (::lstat(dir.c_str(), &link) != 0) return fail(failed + std::strerror(errno));
  // Whoever owns a link can point it elsewhere.
  if (S_ISLNK(link.st_mode) && link.st_uid != me)
    return fail(fmt::format("Updates dir {} is a link that belongs to another user (uid {})", dir.string(), link.st_uid));
  // The owner check and the mode change go through one descriptor, so both concern the same folder
  // even if the path is pointed elsewhere meanwhile.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(failed + std::strerror(errno));
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  // Left writable for the group by an older version under umask 002: this user's own, so
  // made private again rather than refused.
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  // Only the two write bits go: 0775 becomes 0755, and 0700 is left alone. A folder of another
  // user skips this and is refused below.
  if (!err && st.st_uid == me && (st.st_mode & kOthersWrite) && ::fchmod(fd, st.st_mode & 07777 & ~kOthersWrite) != 0)
    err = errno;
  ::close(fd);
  if (err) return fail(fmt::format("Could not make updates dir {} private: {}", dir.string(), std::strerror(err)));
  if (st.st_uid != me)
    return fail(fmt::format("Updates dir {} belongs to another user (uid {})", dir.string(), st.st_uid));
  // Used by its real path from here on, which must still be the folder checked.
  std::error_code ec;
  // Device and inode together identify a folder, so a path swapped since the open shows up as a
  // mismatch.
  fs::path real = fs::canonical(dir, ec);
  struct stat now {};
  if (ec || ::lstat(real.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
    return fail(failed + "it changed while it was checked");
  return real;
}

Result<fs::path> updates_dir(const fw::ApplicationHandle& app) {
  auto local = app.local_app_folder();
  if (!local) return fail("Could not resolve cache dir: " + local.error());
  return updates_dir_in(local.value());
}

// ".." is refused anywhere, so "setup..exe" fails while "setup-1.2.exe" passes. Bytes from 0x80 up
// are allowed, which lets UTF-8 names through.
Result<void> validate_installer_file_name(std::string_view name) {
  bool ok = !name.empty() && name.size() <= kMaxInstallerNameBytes && name.front() != '.' &&
            name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
            name.find("..") == std::string_view::npos;
  // Control characters could break a log line or a terminal; no installer needs them.
  for (unsigned char c : name) ok = ok && c >= 0x20 && c != 0x7f;
  if (!ok) return fail("Rejected unsafe installer file name: " + std::string(name));
  return {};
}

// The result is a view into the caller's text and must not outlive it; text of only white space
// gives an empty view.
std::string_view trim_ascii_space(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool digest_matches(std::string_view computed_hex, std::string_view expected) {
  expected = trim_ascii_space(expected);
  // The length is compared first, so a shortened digest cannot match as a prefix and the loop
  // stays in range.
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
  // Made in the same folder so that the rename stays on one file system and swaps the file in one
  // step. The leading dot keeps it apart from installer names, which may not start with one.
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
    // Copied first, because the remove below overwrites ec.
    std::string reason = ec.message();
    fs::remove(tmpl, ec);
    return fail(reason);
  }
  return {};
}

bool digest_file_holds(const fs::path& dir, std::string_view name, std::string_view expected) {
  fs::path file = dir / (std::string(name) + std::string(kDigestSuffix));
  std::error_code ec;
  // The link itself is examined, not its target, so a link or a missing file answers false.
  if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return false;
  auto text = read_text_file(file);
  // Unlike digest_matches this compares case too: a stored "ab12" does not hold "AB12".
  return text && trim_ascii_space(text.value()) == trim_ascii_space(expected);
}

}  // namespace velk::updater
