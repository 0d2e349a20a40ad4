#pragma once
// download_update: an announced installer fetched into the updates folder, verified, and kept.
#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/task_pool.hpp"
#include "updater/http_fetch.hpp"

namespace velk::updater {

struct DownloadRequest {
  std::string file_name;
  std::string download_url;
  std::string expected_sha256;
  std::uint64_t expected_size = 0;
};

// Emitted as UPDATE_DOWNLOAD_PROGRESS {file_name, downloaded, total}.
using ProgressSink = std::function<void(const std::string& file_name, std::uint64_t downloaded, std::uint64_t total)>;

// Every step in order, into `dir` (the updates folder already resolved); the verified
// installer's path or the first failing step's text. Blocks for as long as the transfer takes.
Result<std::filesystem::path> download_into(const std::filesystem::path& dir, const DownloadRequest& request,
                                            const ProgressSink& progress, std::chrono::milliseconds timeout);

// The same as a task that holds the name's turn first: one download per name runs at a time,
// and a second call for it waits, then finds the verified copy.
rt::Task<Result<std::filesystem::path>> download_update_task(std::filesystem::path dir, DownloadRequest request,
                                                             ProgressSink progress,
                                                             std::chrono::milliseconds timeout);

// The request timeout the command uses; tests shorten it.
void set_download_timeout(std::chrono::milliseconds timeout);  // zero restores 600 s

}  // namespace velk::updater
