#pragma once
// The native command table: the one entry through which the pages reach the native half.
#include <span>
#include <string>
#include <string_view>

#include "lib/command_args.hpp"

namespace velk {

using CommandFn = void (*)(const ApplicationHandle&, const Json& args, const Responder&);

struct CommandEntry {
  std::string_view name;
  CommandFn run;
};

// The thirteen commands, by exact, case-sensitive name.
std::span<const CommandEntry> command_table();

// The handler of every page call; false for a name it does not know.
bool dispatch_command(const ApplicationHandle& app, const std::string& name, const Json& args,
                      Responder reply);

}  // namespace velk
