#pragma once
// read_file_bytes: the whole content of a local file, as raw bytes.
#include <cstdint>
#include <filesystem>

#include "lib/command_args.hpp"

namespace velk {

// Larger files are refused rather than read whole into memory.
inline constexpr std::uint64_t kMaxReadFileBytes = 256ull * 1024 * 1024;

// Reads a regular file of at most kMaxReadFileBytes; the error is the reason alone.
Result<fw::Bytes> read_regular_file(const std::filesystem::path& path,
                                    std::uint64_t max_bytes = kMaxReadFileBytes);

void cmd_read_file_bytes(const ApplicationHandle&, const Json&, const Responder&);

}  // namespace velk
