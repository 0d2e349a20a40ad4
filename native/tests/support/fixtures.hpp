/*
 * Gives tests temporary directories, environment variables, whole-file access and a way to wait
 * for a command's answer. TempDir and EnvVar undo their effect in the destructor, so the scope of
 * the object is the scope of the change. Call hands its responder to the code under test and then
 * blocks in wait until the answer arrives or time runs out.
 */
#pragma once
// Small fixtures shared by the start-up, configuration and log tests.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "tests/support/recording_runtime.hpp"

namespace velk::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "velk-test-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path operator/(const std::string& p) const { return path / p; }
};

// Sets or unsets one variable for the life of the guard.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(std::string n, std::optional<std::string> value) : name(std::move(n)) {
    // The old value is copied before the change, because setenv may invalidate the pointer from
    // getenv.
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  ~EnvVar() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

inline std::string read_file(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, so a test cannot tell it from an empty
  // file.
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, std::string_view text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(text.data(), std::streamsize(text.size()));
}

// One page call's answer, waited for.
struct Call {
  // Must stay the first member: the future and the responder are initialised from it in
  // declaration order. The responder shares ownership, so a late answer is still received after
  // this object is gone.
  std::shared_ptr<std::promise<fw::Answer>> promise = std::make_shared<std::promise<fw::Answer>>();
  std::future<fw::Answer> future = promise->get_future();
  fw::Responder responder{[p = promise](fw::Answer a) { p->set_value(std::move(a)); }};
  // Good for one answer, since get() empties the future. A time-out comes back as an Error answer,
  // so the test fails on a comparison instead of hanging.
  fw::Answer wait() {
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      fw::Answer a;
      a.kind = fw::Answer::Kind::Error;
      a.error = "<no answer within 10 s>";
      return a;
    }
    return future.get();
  }
};

}  // namespace velk::testing
