// read_file_bytes: regular files only, at most 256 MiB, errors in the "Failed to read file" form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/command_table.hpp"
#include "lib/file_commands.hpp"

namespace velk {
namespace {

namespace fs = std::filesystem;

class ReadFileBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs apart. A parameterized name contains a slash, as in
    // FailsWithThePathAndTheReason/Fifo, so this can be a nested path, which create_directories
    // builds in one go.
    dir_ = fs::temp_directory_path() / ("velk-read-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& content) {
    auto p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  // Runs the command through the table and waits for its one answer.
  static fw::Answer run(const Json& args) {
    // Shared ownership keeps the promise alive for as long as the callback exists and makes the
    // lambda copyable, which a promise held by value would not.
    auto done = std::make_shared<std::promise<fw::Answer>>();
    auto answer = done->get_future();
    Responder r([done](fw::Answer a) { done->set_value(std::move(a)); });
    EXPECT_TRUE(dispatch_command(ApplicationHandle(), "read_file_bytes", args, r));
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return answer.get();
  }

  fs::path dir_;
};

TEST_F(ReadFileBytes, AnswersTheWholeFileAsRawBytes) {
  // The length is given because the content holds a NUL; with the 0xFF byte and the newline it
  // shows that nothing is cut, decoded or translated on the way.
  std::string content("a\0b\xff\n", 5);
  auto p = write("data.bin", content);
  auto a = run({{"path", p.string()}, {"client_id", "ignored"}});
  ASSERT_EQ(a.kind, fw::Answer::Kind::Bytes) << a.error;
  EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), content);
}

// An empty file is a success with zero bytes and stays distinct from an error.
TEST_F(ReadFileBytes, AnEmptyFileGivesNoBytes) {
  auto a = run({{"path", write("empty", "").string()}});
  ASSERT_EQ(a.kind, fw::Answer::Kind::Bytes) << a.error;
  EXPECT_TRUE(a.bytes.empty());
}

struct Refusal {
  const char* name;
  // Called from the test body, since the directory exists only once SetUp has made it; returns the
  // path to ask for, whether or not something is there.
  std::function<fs::path(const fs::path& dir)> make;
  const char* reason;
};

class ReadFileRefusals : public ReadFileBytes, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadFileRefusals, FailsWithThePathAndTheReason) {
  auto p = GetParam().make(dir_);
  auto a = run({{"path", p.string()}});
  ASSERT_EQ(a.kind, fw::Answer::Kind::Error);
  EXPECT_EQ(a.error, "Failed to read file '" + p.string() + "': " + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileRefusals,
    ::testing::Values(
        Refusal{"MissingFile", [](const fs::path& d) { return d / "missing.xlsx"; }, "No such file or directory"},
        Refusal{"Directory",
                [](const fs::path& d) {
                  fs::create_directory(d / "folder");
                  return d / "folder";
                },
                "Is a directory"},
        Refusal{"Fifo",
                [](const fs::path& d) {
                  ::mkfifo((d / "pipe").c_str(), 0600);
                  // Opening a FIFO for reading normally blocks until a writer appears, and none
                  // does here, so its type has to be found out without waiting.
                  return d / "pipe";
                },
                "not a regular file"},
        Refusal{"SparseFileOver256MiB",
                [](const fs::path& d) {
                  auto p = d / "huge.bin";
                  std::ofstream(p).close();
                  // One byte over the limit; growing the file this way leaves a hole on file
                  // systems with sparse files, so the case needs hardly any disk space.
                  fs::resize_file(p, kMaxReadFileBytes + 1);
                  return p;
                },
                "File too large (over 256 MiB)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadFileBytes, TheLimitItselfIsAllowed) {
  auto p = write("ten", "0123456789");
  auto at = read_regular_file(p, 10);
  ASSERT_TRUE(at.ok()) << at.error();
  EXPECT_EQ(at->size(), 10u);
  auto over = read_regular_file(p, 9);
  ASSERT_FALSE(over.ok());
  // The limit is reported in whole MiB, so 9 bytes divide down to 0.
  EXPECT_EQ(over.error(), "File too large (over 0 MiB)");
}

TEST_F(ReadFileBytes, AMissingPathArgumentIsRefusedBeforeReading) {
  auto a = run(Json::object());
  ASSERT_EQ(a.kind, fw::Answer::Kind::Error);
  // The text lacks the "Failed to read file" prefix: the argument check answers before any file is
  // touched.
  EXPECT_EQ(a.error,
            "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path");
}

}  // namespace
}  // namespace velk
