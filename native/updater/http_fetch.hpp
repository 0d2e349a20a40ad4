#pragma once
// One installer body fetched with libcurl into a partial file, hashed as it streams.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/result.hpp"

namespace velk::updater {

struct FetchOptions {
  std::chrono::milliseconds timeout{600000};  // from the request to the body's last byte
  std::uint64_t expected_size = 0;            // the progress total when no length is stated
  std::uint64_t limit = 0;                    // most bytes accepted; 0 for none
  std::chrono::milliseconds progress_every{250};
};

// downloaded, total.
using ProgressFn = std::function<void(std::uint64_t, std::uint64_t)>;

struct Fetched {
  std::uint64_t downloaded = 0;
  std::string sha256;  // lower-case hex of what was written
};

// GET `url` following at most 10 redirects over http and https only, never from https back to
// http, no content decoding.
// The partial file is created (replaced) when the response's body begins. Errors are the
// command's whole texts: "Could not build HTTP client: ...", "Download request failed: ...",
// "Download failed (HTTP ...)", "Could not create download file: ...", "Download interrupted:
// ...", "Could not write download: ...".
Result<Fetched> fetch_to_file(const std::string& url, const std::filesystem::path& part, const FetchOptions& options,
                              const ProgressFn& progress);

// "404 Not Found": the code and its reason phrase ("<code>" alone when the table has none).
std::string status_text(long code);

}  // namespace velk::updater
