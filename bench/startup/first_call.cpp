// Wraps the command table so the first page call prints FIRST_CALL with the command's name.
#include <cstdio>
#include <string>

#include "app/command_table.hpp"

#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)

using velk::fw::ApplicationHandle;
using velk::fw::Json;
using velk::fw::Responder;

extern "C" bool CAT(__real_, DISPATCH_SYMBOL)(const ApplicationHandle&, const std::string&, const Json&, Responder);

extern "C" bool CAT(__wrap_, DISPATCH_SYMBOL)(const ApplicationHandle& app, const std::string& name, const Json& args,
                                              Responder reply) {
  static bool first = true;
  if (first) {
    first = false;
    std::fprintf(stdout, "FIRST_CALL %s\n", name.c_str());
    std::fflush(stdout);
  }
  return CAT(__real_, DISPATCH_SYMBOL)(app, name, args, std::move(reply));
}
