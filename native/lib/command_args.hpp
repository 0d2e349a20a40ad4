#pragma once
// What every native command is written with: the framework's call types and the argument readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace velk {

using fw::ApplicationHandle;
using fw::Json;
using fw::Responder;

// Each fails with "invalid args `<key>` for command `<command>`: <detail>".
Result<std::string> arg_text(const Json& args, std::string_view command, std::string_view key);
Result<std::optional<std::string>> arg_opt_text(const Json& args, std::string_view command,
                                                std::string_view key);
Result<std::optional<bool>> arg_opt_bool(const Json& args, std::string_view command, std::string_view key);
Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key);

}  // namespace velk
