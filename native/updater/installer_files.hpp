#pragma once
// What the download and the launch share: the updates folder, the installer name rule, the digest
// comparison and the digest file kept beside a verified installer.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace velk::updater {

inline constexpr std::uint64_t kMaxInstallerSize = 2147483648ULL;  // 2 GiB
inline constexpr std::size_t kMaxInstallerNameBytes = 128;
inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kDigestSuffix = ".expected_sha256";

// "<local app folder>/updates", created with its parents on every call, then checked by
// private_updates_folder.
Result<std::filesystem::path> updates_dir(const fw::ApplicationHandle& app);
// The same below a given local application folder (the resolved one, or a test's).
Result<std::filesystem::path> updates_dir_in(const std::filesystem::path& local_app_folder);
// The one check of an existing updates folder, for launches and for start-up clearing alike:
// whoever else could write it could swap the checked copies in it. A folder of this user's is
// made so (write bits of group and others taken away); one of another user's is refused, as is a
// link that another user owns. A link of this user's is followed. Answers the folder's real path.
Result<std::filesystem::path> private_updates_folder(const std::filesystem::path& dir);

// 1 to 128 bytes; no "/", "\", "..", control character or leading "."; else
// "Rejected unsafe installer file name: <name>".
Result<void> validate_installer_file_name(std::string_view name);

// The expected text, stripped of surrounding white space, equals the computed digest ignoring
// ASCII case; an empty expectation never matches.
bool digest_matches(std::string_view computed_hex, std::string_view expected);

std::string_view trim_ascii_space(std::string_view s);

// "<name>.expected_sha256" in `dir` with the trimmed digest, replacing the old one; the error is
// the system's reason. Without it the launch refuses the installer.
Result<void> write_expected_sha256(const std::filesystem::path& dir, std::string_view name, std::string_view expected);
// The digest file of `name` is a plain file holding `expected` (both trimmed).
bool digest_file_holds(const std::filesystem::path& dir, std::string_view name, std::string_view expected);

}  // namespace velk::updater
