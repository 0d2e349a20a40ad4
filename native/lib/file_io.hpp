#pragma once
// General file helpers: whole-file text reads and atomic replacement of a file's content.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace velk {

bool file_exists(const std::filesystem::path& p);  // metadata readable
// Whole file as UTF-8 text; the error is the system's text (or the invalid-UTF-8 text, or that
// the file is larger than `max_bytes`, found before it is read).
Result<std::string> read_text_file(const std::filesystem::path& p, std::size_t max_bytes = SIZE_MAX);
std::string io_error_text(int err);

// Replaces the content of the file `path` names, atomically: a temporary file beside it, flushed,
// then renamed over it. A symlink is followed and its target replaced (the link stays); an
// existing file keeps its mode; a file this process may not write is refused with the system's
// text and left as it is. Writers are serialised across the process. No folders are created.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Whether the process may write an existing file: 0, or the errno of the refusal. The default
// asks access(2); tests put in their own (a superuser may write any file).
using WriteCheck = std::function<int(const std::filesystem::path&)>;
void set_write_check(WriteCheck check);  // empty restores the default

}  // namespace velk
